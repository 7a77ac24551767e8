#pragma once
// Preparing the directory that is to hold a file, and telling whether a path lies in a folder.
#include <filesystem>

#include "base/src/error.hpp"

namespace utils {

// Creates the missing parent directories of `file`. "invalid saved dir" when the path
// has no parent (empty, or a root alone); "create save dir failed" over the OS error.
// A bare file name has the empty parent, which needs nothing.
Result<void> ensure_file_path_ready(const std::filesystem::path& file);

// True when `path` is `folder` or lies below it, compared component by component; both
// should be canonical, so that ".." and links are already resolved.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace utils
