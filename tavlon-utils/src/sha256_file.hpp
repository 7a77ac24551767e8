#pragma once
// File fingerprints of the product family: SHA-256 of a file's contents, lowercase hex.
#include <filesystem>
#include <string>

#include "base/src/error.hpp"

namespace tavlon_utils {

// Same result and errors as utils::sha256_file.
utils::Result<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace tavlon_utils
