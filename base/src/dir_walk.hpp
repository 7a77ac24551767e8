#pragma once
// A depth-first walk over everything below a directory. Symbolic links are followed;
// a directory that is already one of the walk's open ancestors (a link cycle) is not
// entered again, so the walk always ends. Entries of each directory are visited in
// byte order of their names, a directory before what it holds.
#include <filesystem>
#include <functional>
#include <string>

#include "base/src/error.hpp"

namespace utils {

struct WalkEntry {
    // "/"-separated path below the walked directory.
    std::string relative;
    std::filesystem::path path;
    bool is_dir = false;
};

enum class WalkErrors {
    Skip,  // an unreadable directory or entry is left out
    Fail,  // an unreadable directory ends the walk with "<dir>: <reason>"
};

// Calls `visit` for every regular file and directory strictly below `root` (dangling
// links and other kinds are left out). A root that cannot be read is an error in Fail
// mode and an empty walk in Skip mode; a root that is not a directory has no entries.
Result<void> walk_tree(const std::filesystem::path& root, WalkErrors errors,
                       const std::function<void(const WalkEntry&)>& visit);

}  // namespace utils
