/*
 * Finds a MIME type by comparing a file's leading bytes with a table of fixed patterns.
 * detect_mime fills a buffer from the file and gives sniff_mime just the bytes it got; that tests
 * for Matroska first, then walks the table and returns the first hit. Table order therefore
 * decides between entries that overlap. Finding no match is a normal result, an empty optional,
 * whereas failing to open or read is an error.
 */
#include "sorvik-publish/src/http/sniff_type.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace http {

namespace {

// One signature: `bytes` at `offset`; '?' in `mask` marks a byte that may be anything.
struct Signature {
    size_t offset;
    // Written with the sv suffix because patterns may contain NUL bytes, at which a conversion
    // from a plain C string would stop.
    std::string_view bytes;
    // Points at a string literal, so the view sniff_mime returns stays valid for the whole run.
    std::string_view mime;
    // Positions beyond the end of the mask are compared exactly, so an empty mask means an exact
    // match throughout.
    std::string_view mask = {};
};

using namespace std::string_view_literals;

// Checked in order; more specific signatures come before shorter ones they share a
// start with (the RIFF and ftyp families).
constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    {0, "\xff\xd8\xff"sv, "image/jpeg"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {0, "RIFF\0\0\0\0WEBP"sv, "image/webp", "....????...."sv},
    {0, "RIFF\0\0\0\0WAVE"sv, "audio/x-wav", "....????...."sv},
    {0, "RIFF\0\0\0\0AVI "sv, "video/x-msvideo", "....????...."sv},
    {0, "BM"sv, "image/bmp"},
    {0, "\0\0\1\0"sv, "image/x-icon"},
    {0, "II*\0"sv, "image/tiff"},
    {0, "MM\0*"sv, "image/tiff"},
    {0, "\xff\x0a"sv, "image/jxl"},
    {0, "\0\0\0\x0cJXL \x0d\x0a\x87\x0a"sv, "image/jxl"},
    {0, "8BPS"sv, "image/vnd.adobe.photoshop"},
    {4, "ftypavif"sv, "image/avif"},
    {4, "ftypheic"sv, "image/heic"},
    {4, "ftypheix"sv, "image/heic"},
    {4, "ftypmif1"sv, "image/heif"},
    {4, "ftypqt  "sv, "video/quicktime"},
    {4, "ftypM4A "sv, "audio/mp4"},
    {4, "ftypM4V"sv, "video/x-m4v"},
    {4, "ftyp"sv, "video/mp4"},
    {0, "OggS"sv, "audio/ogg"},
    {0, "fLaC"sv, "audio/x-flac"},
    {0, "ID3"sv, "audio/mpeg"},
    {0, "\xff\xfb"sv, "audio/mpeg"},
    {0, "\xff\xf3"sv, "audio/mpeg"},
    {0, "\xff\xf2"sv, "audio/mpeg"},
    {0, "MThd"sv, "audio/midi"},
    {0, "wOFF"sv, "font/woff"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "\0\1\0\0\0"sv, "font/ttf"},
    {0, "OTTO"sv, "font/otf"},
    {0, "%PDF"sv, "application/pdf"},
    {0, "PK\x03\x04"sv, "application/zip"},
    {0, "PK\x05\x06"sv, "application/zip"},
    {0, "\x1f\x8b"sv, "application/gzip"},
    {0, "BZh"sv, "application/x-bzip2"},
    {0, "\xfd" "7zXZ\0"sv, "application/x-xz"},
    {0, "7z\xbc\xaf\x27\x1c"sv, "application/x-7z-compressed"},
    {0, "\x28\xb5\x2f\xfd"sv, "application/zstd"},
    {0, "Rar!\x1a\x07"sv, "application/vnd.rar"},
    {257, "ustar"sv, "application/x-tar"},
    {0, "\0asm"sv, "application/wasm"},
    {0, "SQLite format 3\0"sv, "application/vnd.sqlite3"},
    {0, "\x7f" "ELF"sv, "application/x-executable"},
    {0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
};

bool matches(const Signature& sig, std::span<const unsigned char> head) {
    // Keeps the loop inside the head: "ustar" at offset 257 needs at least 262 bytes, and a
    // shorter head simply does not match.
    if (head.size() < sig.offset + sig.bytes.size()) return false;
    for (size_t i = 0; i < sig.bytes.size(); ++i) {
        // In the RIFF entries this skips bytes 4 to 7, the chunk size that differs from file to
        // file; the zeros in the pattern only hold the place.
        if (i < sig.mask.size() && sig.mask[i] == '?') continue;
        if (head[sig.offset + i] != static_cast<unsigned char>(sig.bytes[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> sniff_mime(std::span<const unsigned char> head) {
    // Matroska's EBML header; WebM names its document type "webm" near the start.
    if (matches({0, "\x1a\x45\xdf\xa3"sv, {}}, head)) {
        // The search is limited to 64 bytes, or to the whole head when that is shorter.
        std::string_view start(reinterpret_cast<const char*>(head.data()), std::min<size_t>(head.size(), 64));
        return start.find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
    }
    // First hit wins: "ftypheic" at offset 4 gives image/heic, while "ftypisom" passes the
    // specific entries and ends at plain "ftyp" as video/mp4.
    for (const auto& sig : kSignatures)
        if (matches(sig, head)) return sig.mime;
    return std::nullopt;
}

utils::Result<std::optional<std::string>> detect_mime(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return utils::fail(utils::Error::from_errno(errno));
    std::array<unsigned char, kSniffLength> buf;
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats until the buffer is full or the
    // file ends.
    while (got < buf.size()) {
        ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            int err = errno;  // EISDIR for a directory
            ::close(fd);
            return utils::fail(utils::Error::from_errno(err));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // Only the first `got` bytes were written, the rest of the buffer is uninitialised. An empty
    // file gives an empty span and thus no type.
    auto mime = sniff_mime(std::span(buf.data(), got));
    if (!mime) return std::optional<std::string>();
    return std::optional<std::string>(std::string(*mime));
}

}  // namespace http
