/*
 * Decides whether a file named by content may be used: symbolic links are resolved first, path
 * components compared afterwards. Both resolve functions end in is_inside and differ only in
 * whether the root still has to be resolved.
 */
#include "sorvik-publish/src/tpl_extend/inside_root.hpp"

#include <algorithm>

namespace tpl_extend {

namespace fs = std::filesystem;

bool is_inside(const fs::path& path, const fs::path& root) {
    auto p = path.begin(), r = root.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        // With root "/srv/posts", the path "/srv/posts-old/a.md" fails here because "posts-old"
        // differs from "posts"; a string prefix test would accept it.
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

utils::Result<fs::path> resolve_inside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return utils::fail("not found: " + path.string());
    fs::path root_canonical = fs::canonical(root, ec);
    if (ec || !is_inside(canonical, root_canonical))
        return utils::fail("path outside " + root.string() + ": " + path.string());
    return canonical;
}

utils::Result<fs::path> resolve_inside_canonical(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return utils::fail("not found: " + path.string());
    if (!is_inside(canonical, root)) return utils::fail("path outside " + root.string() + ": " + path.string());
    return canonical;
}

}  // namespace tpl_extend
