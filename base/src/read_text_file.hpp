#pragma once
// Reading a whole file as UTF-8 text.
#include <filesystem>
#include <string>

#include "base/src/error.hpp"

namespace utils {

// The file's contents. Fails with the operating system's error, or with
// "stream did not contain valid UTF-8" for bytes that are not UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace utils
