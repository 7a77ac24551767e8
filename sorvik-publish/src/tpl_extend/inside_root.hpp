#pragma once
// Containment of files that posts and templates name: a path is taken only when its
// canonical form (symbolic links followed, "." and ".." resolved) lies inside the
// canonical root, compared by whole path components.
#include <filesystem>

#include "base/src/error.hpp"

namespace tpl_extend {

// The canonical path of `path` when it exists and lies inside `root` (or is `root`);
// otherwise "not found: <path>" or "path outside <root>: <path>".
utils::Result<std::filesystem::path> resolve_inside(const std::filesystem::path& path,
                                                    const std::filesystem::path& root);

// The same for a `root` that is canonical already (one resolution fewer).
utils::Result<std::filesystem::path> resolve_inside_canonical(const std::filesystem::path& path,
                                                              const std::filesystem::path& root);

// Whether the canonical `path` is `root` or below it (both canonical).
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace tpl_extend
