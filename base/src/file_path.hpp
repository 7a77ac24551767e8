#pragma once
// Preparing the directory that is to hold a file.
#include <filesystem>

#include "base/src/error.hpp"

namespace utils {

// Creates the missing parent directories of `file`. "invalid saved dir" when the path
// has no parent (empty, or a root alone); "create save dir failed" over the OS error.
// A bare file name has the empty parent, which needs nothing.
Result<void> ensure_file_path_ready(const std::filesystem::path& file);

}  // namespace utils
