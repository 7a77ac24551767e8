#include "tpls/src/dir_walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "base/src/log.hpp"

namespace tpls {

namespace {

using DirId = std::pair<dev_t, ino_t>;

struct Walk {
    WalkErrors errors;
    std::vector<DirId> ancestors;
    std::vector<WalkedFile> files;

    utils::Result<void> visit_dir(const std::filesystem::path& dir, const std::string& prefix) {
        std::error_code ec;
        std::vector<std::string> names;
        std::filesystem::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
        if (ec) {
            if (errors == WalkErrors::Fail)
                return utils::fail(fmt::format("{}: {}", dir.string(), ec.message()));
            // Keep what could be listed.
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::filesystem::path path = dir / name;
            std::string relative = prefix.empty() ? name : prefix + "/" + name;
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0) continue;  // a dangling link or a vanished entry
            if (S_ISREG(info.st_mode)) {
                files.push_back({std::move(relative), std::move(path)});
            } else if (S_ISDIR(info.st_mode)) {
                DirId id{info.st_dev, info.st_ino};
                if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
                    LOG_DEBUG("tpls::tpl_dir", "symbolic link cycle not followed: {}", path.string());
                    continue;
                }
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

utils::Result<std::vector<WalkedFile>> walk_regular_files(const std::filesystem::path& root, WalkErrors errors) {
    Walk walk{errors, {}, {}};
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) {
        if (errors == WalkErrors::Skip) return std::vector<WalkedFile>{};
        return utils::fail(fmt::format("{}: {}", root.string(), std::error_code(errno, std::generic_category()).message()));
    }
    if (!S_ISDIR(info.st_mode)) return std::vector<WalkedFile>{};
    walk.ancestors.push_back({info.st_dev, info.st_ino});
    if (auto done = walk.visit_dir(root, ""); !done) return std::unexpected(std::move(done.error()));
    return std::move(walk.files);
}

}  // namespace tpls
