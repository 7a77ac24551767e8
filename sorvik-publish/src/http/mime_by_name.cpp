/*
 * Finds the MIME type for a file name in a constexpr table ordered by extension. The lookup cuts
 * off the directory part, takes the text after the last dot, lower-cases it and runs a binary
 * search. The order which that search needs is checked at compile time, so a misplaced entry stops
 * the build. The returned view points at a string literal and stays valid for the whole run of the
 * program.
 */
#include "sorvik-publish/src/http/mime_by_name.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace http {

namespace {

// Sorted by extension (the lookup is a binary search); extensions in lower case.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {"7z", "application/x-7z-compressed"},
    {"aac", "audio/aac"},
    {"apng", "image/apng"},
    {"atom", "application/atom+xml"},
    {"avi", "video/x-msvideo"},
    {"avif", "image/avif"},
    {"bin", "application/octet-stream"},
    {"bmp", "image/bmp"},
    {"bz2", "application/x-bzip2"},
    {"cjs", "text/javascript"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"eot", "application/vnd.ms-fontobject"},
    {"epub", "application/epub+zip"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"ics", "text/calendar"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"jxl", "image/jxl"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/mp4"},
    {"manifest", "text/cache-manifest"},
    {"map", "application/json"},
    {"md", "text/markdown"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mjs", "text/javascript"},
    {"mkv", "video/x-matroska"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"opus", "audio/opus"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"rar", "application/vnd.rar"},
    {"rss", "application/rss+xml"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tgz", "application/gzip"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"toml", "application/toml"},
    {"ts", "video/mp2t"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xhtml", "application/xhtml+xml"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "text/xml"},
    {"xz", "application/x-xz"},
    {"yaml", "application/yaml"},
    {"yml", "application/yaml"},
    {"zip", "application/zip"},
    {"zst", "application/zstd"},
};

// The strict comparison refuses a duplicate extension as well as a misplaced one. Order is by
// character code, digits before letters and a prefix before the longer word: "7z", "aac", "htm",
// "html".
constexpr bool sorted() {
    for (size_t i = 1; i < std::size(kTypes); ++i)
        if (!(kTypes[i - 1].first < kTypes[i].first)) return false;
    return true;
}
static_assert(sorted(), "the MIME table must stay sorted by extension");

}  // namespace

// Only the last extension counts: "site.tar.gz" is looked up as "gz" and gives application/gzip.
std::optional<std::string_view> mime_from_name(std::string_view file_name) {
    // Without this cut a dot in a directory name would count: "v1.2/readme" would give the
    // extension "2/readme".
    auto slash = file_name.find_last_of('/');
    if (slash != std::string_view::npos) file_name = file_name.substr(slash + 1);
    auto dot = file_name.rfind('.');
    // No dot, or a leading dot only (".htaccess"): no extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return std::nullopt;
    std::string ext(file_name.substr(dot + 1));
    // The parameter is unsigned because std::tolower is undefined for negative values other than
    // EOF, and a plain char holding a non-ASCII byte can be negative.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), ext,
                               [](const auto& entry, const std::string& key) { return entry.first < key; });
    // The search gives the first entry not less than the key, which may be another extension:
    // "jpf" lands on "jpg" and must be refused here.
    if (it == std::end(kTypes) || it->first != ext) return std::nullopt;
    return it->second;
}

}  // namespace http
