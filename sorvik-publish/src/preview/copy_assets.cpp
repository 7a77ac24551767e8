/*
 * Copies a theme's assets into the output tree, following symbolic links only while they resolve
 * inside the theme directory. copy_assets decides whether there is anything to copy and prepares
 * the target's parent, copy_dir_into fixes the name and the canonical boundary, and copy_tree
 * recurses with that boundary unchanged. The first failing file or directory ends the copy, and
 * what was copied before it stays.
 */
#include "sorvik-publish/src/preview/copy_assets.hpp"

#include <system_error>

#include "base/src/log.hpp"

namespace preview {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

// Compares whole path components, so "/t/theme2" is not inside "/t/theme", as a plain string
// prefix would claim; the root itself counts as inside. Both paths must be canonical, since ".."
// is not resolved here.
bool is_inside(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

utils::Result<void> copy_file_to(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return utils::fail(fmt::format("copy {} to {}: {}", config::path_text(from), config::path_text(to), ec.message()));
    return {};
}

utils::Result<void> copy_tree(const fs::path& from, const fs::path& to, const fs::path& boundary) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return utils::fail(fmt::format("create {}: {}", config::path_text(to), ec.message()));
    fs::directory_iterator it(from, ec);
    if (ec) return utils::fail(fmt::format("read {}: {}", config::path_text(from), ec.message()));
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const fs::path src = it->path();
        const fs::path dst = to / src.filename();
        // symlink_status looks at the entry itself; status would follow the link and hide it from
        // the check below.
        auto status = it->symlink_status(ec);
        if (ec) return utils::fail(fmt::format("read {}: {}", config::path_text(src), ec.message()));
        if (fs::is_symlink(status)) {
            // A link is copied as the file it names, and only when that file lies in the
            // theme; directory links are never walked, so a link cycle cannot loop.
            fs::path resolved = fs::canonical(src, ec);
            if (ec || !is_inside(resolved, boundary) || !fs::is_regular_file(resolved, ec)) {
                LOG_WARN(kTarget, "skip symlink in assets: {}", config::path_text(src));
                ec.clear();
                continue;
            }
            if (auto r = copy_file_to(resolved, dst); !r) return r;
        } else if (fs::is_directory(status)) {
            if (auto r = copy_tree(src, dst, boundary); !r) return r;
        } else if (fs::is_regular_file(status)) {
            if (auto r = copy_file_to(src, dst); !r) return r;
        }
    }
    // A failed increment turns the iterator into the end iterator, so an error in the middle of
    // the listing leaves the loop and is seen only here.
    if (ec) return utils::fail(fmt::format("read {}: {}", config::path_text(from), ec.message()));
    return {};
}

}  // namespace

utils::Result<void> copy_dir_into(const fs::path& source, const fs::path& target_parent, const fs::path& boundary) {
    std::error_code ec;
    fs::path root = fs::canonical(boundary, ec);
    if (ec) return utils::fail(fmt::format("resolve {}: {}", config::path_text(boundary), ec.message()));
    fs::path name = fs::path(source).lexically_normal().filename();
    // A trailing slash leaves an empty last component: "theme/assets/" gives "" first, then
    // "assets" through its parent. The name comes from the path as given, so a linked source keeps
    // the link's name in the target.
    if (name.empty()) name = fs::path(source).lexically_normal().parent_path().filename();
    fs::path resolved = fs::canonical(source, ec);
    if (ec) return utils::fail(fmt::format("resolve {}: {}", config::path_text(source), ec.message()));
    if (!is_inside(resolved, root)) {
        LOG_WARN(kTarget, "skip symlink in assets: {}", config::path_text(source));
        return {};
    }
    return copy_tree(resolved, target_parent / name, root);
}

utils::Result<void> copy_assets(const config::ServeArgs& args) {
    // The theme's "assets" folder is copied into the parent of the assets output folder.
    fs::path target = args.get_assets_dist_dir().parent_path();

    if (args.dev_dir) {
        LOG_TRACE(kTarget, "development mode, skip copy assets");
        return {};
    }
    auto source = args.get_assets_source_dir();
    if (!source) {
        LOG_TRACE(kTarget, "get assets source empty, skip copy assets");
        return {};
    }
    std::error_code ec;
    auto status = fs::status(target, ec);
    // A failed status query also leads to creation, which succeeds on an existing directory and
    // otherwise reports the cause.
    if (ec || status.type() == fs::file_type::not_found) {
        ec.clear();
        fs::create_directories(target, ec);
        if (ec) return utils::fail_code(ec);
    }
    // Links may point anywhere inside the theme directory, never outside it.
    return utils::with_context(copy_dir_into(*source, target, args.get_theme_dir()), "copy assets failed");
}

}  // namespace preview
