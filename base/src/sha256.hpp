#pragma once
// SHA-256 digests: byte strings as UPPERCASE hex, file contents as lowercase hex.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace utils {

// 64 UPPERCASE hex digits of the SHA-256 of `bytes`.
std::string sha256(std::string_view bytes);

// 64 lowercase hex digits of the SHA-256 of the file's contents, streamed through a
// fixed buffer. Open and read failures are the operating system's error, unchanged.
Result<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace utils
