/*
 * Collects the files that the shared tree walker reports below a root, in visiting order and
 * without the directories, and returns the walker's error in place of a partial list.
 */
#include "tpls/src/dir_walk.hpp"

namespace tpls {

utils::Result<std::vector<WalkedFile>> walk_regular_files(const std::filesystem::path& root, WalkErrors errors) {
    std::vector<WalkedFile> files;
    auto mode = errors == WalkErrors::Fail ? utils::WalkErrors::Fail : utils::WalkErrors::Skip;
    auto walked = utils::walk_tree(root, mode, [&](const utils::WalkEntry& entry) {
        if (!entry.is_dir) files.push_back({entry.relative, entry.path});
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return files;
}

}  // namespace tpls
