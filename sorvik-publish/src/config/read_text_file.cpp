#include "sorvik-publish/src/config/read_text_file.hpp"

#include <unicode/utf8.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace config {
namespace {

bool is_utf8(const std::string& s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    std::int64_t length = static_cast<std::int64_t>(s.size());
    for (std::int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

utils::Result<std::string> read_text_file(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return utils::fail(utils::Error::from_errno(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, file.get());
        text.append(buf, n);
        if (n < sizeof buf) {
            if (std::ferror(file.get())) return utils::fail(utils::Error::from_errno(errno));
            break;
        }
    }
    if (!is_utf8(text)) return utils::fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace config
