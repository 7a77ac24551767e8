// File types by leading bytes and by file name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sorvik-publish/src/http/mime_by_name.hpp"
#include "sorvik-publish/src/http/sniff_type.hpp"

namespace {

// Passes the characters on as unsigned bytes and copies the answer into an owned string, so that a
// match and a missing type can both be compared with the table's optional values.
std::optional<std::string> sniff(std::string_view bytes) {
    auto r = http::sniff_mime(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return r ? std::optional<std::string>(std::string(*r)) : std::nullopt;
}

TEST(SniffMime, SignaturesAndTextWithoutType) {
    std::string tar(512, '\0');
    // The tar mark sits at offset 257, far behind the other signatures, so the sample is a whole
    // 512-byte header block.
    tar.replace(257, 5, "ustar");
    // The WebM and Matroska samples agree in their first eleven bytes. What separates them is the
    // byte after those and the name that follows, so the opening bytes alone cannot decide the
    // type.
    std::string webm = std::string("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x84webm", 16);
    std::string mkv = std::string("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x88matroska", 20);
    // Samples with an explicit length keep their zero bytes; a plain literal ends at its first
    // one, so the JPEG entry is four bytes long. The literal before "ftyp" is split because \x20
    // would otherwise take the f as another hex digit. RIFF and ftyp files are told apart by the
    // four bytes at offset 8.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF", "image/jpeg"},
        {"GIF89a\x01\0", "image/gif"},
        {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "image/webp"},
        {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "audio/x-wav"},
        {std::string("\0\0\0\x20" "ftypavif", 12), "image/avif"},
        {std::string("\0\0\0\x20" "ftypisom", 12), "video/mp4"},
        {"%PDF-1.7", "application/pdf"},
        {"wOF2\0\1\0\0", "font/woff2"},
        {tar, "application/x-tar"},
        {webm, "video/webm"},
        {mkv, "video/x-matroska"},
        // Text formats carry no signature.
        {"<!doctype html><html></html>", std::nullopt},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
        {"{\"a\": 1}", std::nullopt},
        {"body { color: red }", std::nullopt},
        {"", std::nullopt},
        // A signature cut short is no match.
        {"\x89PNG", std::nullopt},
        {std::string("RIFF\x24\0\0\0WEB", 11), std::nullopt},
    };
    for (const auto& [bytes, want] : cases) EXPECT_EQ(sniff(bytes), want) << bytes;
}

TEST(DetectMime, ReadsLeadingBytesAndReportsUnreadableFiles) {
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    char tmpl[] = "/tmp/sorvik_sniff_XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before detect_mime opens it.
    std::ofstream(dir / "logo", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::ofstream(dir / "note") << "plain words";
    auto png = http::detect_mime(dir / "logo");
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, "image/png");
    auto text = http::detect_mime(dir / "note");
    ASSERT_TRUE(text);
    // There are two levels: the outer result says whether the file could be read, the inner
    // optional whether a type was recognised. Plain text is readable but has no type.
    EXPECT_EQ(*text, std::nullopt);
    EXPECT_FALSE(http::detect_mime(dir / "missing"));
    EXPECT_FALSE(http::detect_mime(dir));  // a directory is a read error
    std::filesystem::remove_all(dir);
}

TEST(MimeFromName, ByExtensionCaseInsensitive) {
    // Only the last suffix of the final path component counts, so x.min.js is JavaScript and the
    // dot in dir.d/file is ignored. A leading dot starts no extension, and a trailing dot leaves
    // an empty one.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"index.html", "text/html"},  {"a/b/app.CSS", "text/css"}, {"x.min.js", "text/javascript"},
        {"font.woff2", "font/woff2"}, {"pic.JPEG", "image/jpeg"},  {"logo.svg", "image/svg+xml"},
        {"logo", std::nullopt},       {".htaccess", std::nullopt}, {"name.", std::nullopt},
        {"a.unknownext", std::nullopt}, {"dir.d/file", std::nullopt},
    };
    for (const auto& [name, want] : cases) {
        auto got = http::mime_from_name(name);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, want) << name;
    }
}

}  // namespace
