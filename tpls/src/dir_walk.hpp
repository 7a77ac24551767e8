#pragma once
// A depth-first walk over the regular files below a directory. Symbolic links are
// followed; a directory that is already one of the walk's open ancestors (a link
// cycle) is not entered again, so the walk always ends. Entries of each directory are
// visited in byte order of their names.
#include <filesystem>
#include <string>
#include <vector>

#include "base/src/dir_walk.hpp"
#include "base/src/error.hpp"

namespace tpls {

struct WalkedFile {
    // "/"-separated path below the walked directory.
    std::string relative;
    std::filesystem::path path;
};

enum class WalkErrors {
    Skip,  // an unreadable directory or entry is left out
    Fail,  // an unreadable directory ends the walk with its error
};

utils::Result<std::vector<WalkedFile>> walk_regular_files(const std::filesystem::path& root, WalkErrors errors);

}  // namespace tpls
