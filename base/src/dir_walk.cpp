/*
 * Walks a directory tree depth first and passes the regular files and directories it finds to a
 * callback. walk_tree stats the root, seeds the ancestor list with it and starts visit_dir, which
 * lists one directory, sorts the names and calls itself for subdirectories. One Walk carries the
 * error mode, the callback and the ancestor list through the recursion.
 */
#include "base/src/dir_walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/src/log.hpp"

namespace utils {

namespace {

using DirId = std::pair<dev_t, ino_t>;

struct Walk {
    WalkErrors errors;
    const std::function<void(const WalkEntry&)>& visit;
    // Device and inode of each directory from the root down to the one being listed. A directory
    // linked from two separate branches is thus visited twice.
    std::vector<DirId> ancestors;

    Result<void> visit_dir(const std::filesystem::path& dir, const std::string& prefix) {
        std::error_code ec;
        std::vector<std::string> names;
        std::filesystem::directory_iterator it(dir, ec), end;
        // The listing is complete before the first callback runs, so entries the callback adds to
        // this directory are not visited.
        for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
        if (ec && errors == WalkErrors::Fail) return fail(fmt::format("{}: {}", dir.string(), ec.message()));
        // In Skip mode what could be listed is kept.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::filesystem::path path = dir / name;
            std::string relative = prefix.empty() ? name : prefix + "/" + name;
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0) continue;  // a dangling link or a vanished entry
            if (S_ISREG(info.st_mode)) {
                visit(WalkEntry{std::move(relative), std::move(path), false});
            } else if (S_ISDIR(info.st_mode)) {
                DirId id{info.st_dev, info.st_ino};
                if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
                    LOG_DEBUG("utils::dir_walk", "symbolic link cycle not followed: {}", path.string());
                    continue;
                }
                // Copied, not moved as for a file, because the recursion below still needs both.
                visit(WalkEntry{relative, path, true});
                ancestors.push_back(id);
                auto inner = visit_dir(path, relative);
                ancestors.pop_back();
                if (!inner) return inner;
            }
        }
        return {};
    }
};

}  // namespace

Result<void> walk_tree(const std::filesystem::path& root, WalkErrors errors,
                       const std::function<void(const WalkEntry&)>& visit) {
    Walk walk{errors, visit, {}};
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) {
        if (errors == WalkErrors::Skip) return {};
        return fail(fmt::format("{}: {}", root.string(), std::error_code(errno, std::generic_category()).message()));
    }
    if (!S_ISDIR(info.st_mode)) return {};
    walk.ancestors.push_back({info.st_dev, info.st_ino});
    return walk.visit_dir(root, "");
}

}  // namespace utils
