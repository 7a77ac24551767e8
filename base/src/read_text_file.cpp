/*
 * Reads a file in binary mode through a 64 KiB buffer and returns its bytes only if they are valid
 * UTF-8.
 */
#include "base/src/read_text_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/src/utf8.hpp"

namespace utils {

Result<std::string> read_text_file(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail(Error::from_errno(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, file.get());
        text.append(buf, n);
        // A short read means end of file or an error, and only ferror tells which.
        if (n < sizeof buf) {
            if (std::ferror(file.get())) return fail(Error::from_errno(errno));
            break;
        }
    }
    if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace utils
