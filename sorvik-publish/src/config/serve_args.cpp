/*
 * Derives the directories and URL prefixes of a run from its settings, looking at the file system
 * anew on each call and caching nothing. One helper names the theme directory without testing it;
 * the `find_` forms test that candidate and give nothing when it is absent. The `get_` forms
 * paired with them for templates, manifest and assets first call a getter that logs and exits,
 * then return the `find_` result, so both forms agree on the path.
 */
#include "sorvik-publish/src/config/serve_args.hpp"

#include <system_error>

#include "base/src/log.hpp"
#include "base/src/process.hpp"
#include "base/src/utf8.hpp"

namespace config {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

// The result is a view into the caller's characters, so their owner must outlive it. Inner slashes
// stay: "//a/b/" gives "a/b", and "///" gives an empty view.
std::string_view trim_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return s;
}

[[noreturn]] void end_process() { utils::exit_now(1); }

// Resolves links and relative parts to an absolute path. Resolution itself fails for a missing
// path, which logs an ERROR and gives nothing but does not end the process.
std::optional<std::string> canonical_checked(const fs::path& p) {
    std::error_code ec;
    fs::path canon = fs::canonical(p, ec);
    if (ec) {
        LOG_ERROR(kTarget, "invalid content dir: {}", ec.message());
        return std::nullopt;
    }
    return ServeArgs::check_exists(canon);
}

// The theme directory a run names, whether or not it exists; nothing without a theme
// name outside development mode.
std::optional<fs::path> theme_dir_candidate(const ServeArgs& args) {
    if (args.dev_dir) return fs::path(*args.dev_dir) / "src/templates";
    // Without this test an empty name would yield the parent directory of all themes, which could
    // then pass for a theme.
    if (args.theme.empty()) return std::nullopt;
    return fs::path(args.work_dir) / "theme" / args.theme;
}

}  // namespace

std::string path_text(const fs::path& path) { return utils::utf8_lossy(path.native()); }

bool path_exists(const fs::path& path) {
    // Only the error code counts: a path that cannot be examined is treated like a missing one,
    // and a plain file counts as existing.
    std::error_code ec;
    (void)fs::status(path, ec);
    return !ec;
}

std::optional<std::string> ServeArgs::check_exists(const fs::path& path) {
    if (path_exists(path)) return path_text(path);
    LOG_TRACE(kTarget, "path not exists: {}", path_text(path));
    return std::nullopt;
}

std::string ServeArgs::get_base_prefix() const {
    // An option made only of slashes names the site root, like an empty one.
    std::string_view trimmed = trim_slashes(base_prefix);
    // Returning early keeps the root prefix "" rather than "/", so a path beginning with "/" can
    // be appended to any result.
    if (trimmed.empty()) return "";
    return "/" + std::string(trimmed);
}

std::string ServeArgs::get_cdn_prefix() const {
    // The fallback is either empty or starts with a single "/", so it takes the local branch
    // below.
    std::string p = cdn_prefix ? *cdn_prefix : get_base_prefix();
    // A full or protocol-relative URL keeps its leading part and only its end is normalized:
    // "//host/a" and "//host/a//" both become "//host/a/".
    if (p.starts_with("http:") || p.starts_with("https:") || p.starts_with("//")) {
        while (!p.empty() && p.back() == '/') p.pop_back();
        return p + "/";
    }
    std::string_view rest = trim_slashes(p);
    // Joining an empty middle would give "//", which a browser reads as the start of a host name.
    if (rest.empty()) return "/";
    return "/" + std::string(rest) + "/";
}

fs::path ServeArgs::get_work_dir() const { return fs::path(work_dir); }

std::optional<std::string> ServeArgs::get_lang() const { return lang; }

std::optional<fs::path> ServeArgs::get_dev_dir() const {
    if (!dev_dir) return std::nullopt;
    fs::path p(*dev_dir);
    // Only the development directory itself is tested here; what lies below it is left to the
    // callers.
    if (!path_exists(p)) {
        LOG_ERROR(kTarget, "not found development dir: {}", path_text(p));
        end_process();
    }
    return p;
}

std::optional<fs::path> ServeArgs::find_theme_dir() const {
    auto candidate = theme_dir_candidate(*this);
    if (!candidate || !path_exists(*candidate)) return std::nullopt;
    return candidate;
}

fs::path ServeArgs::get_theme_dir() const {
    auto candidate = theme_dir_candidate(*this);
    // Must come before the existence test, which dereferences the candidate. A missing name and a
    // missing directory get separate messages.
    if (!candidate) {
        LOG_ERROR(kTarget, "required theme name");
        end_process();
    }
    if (!path_exists(*candidate)) {
        LOG_ERROR(kTarget, "not found theme: {}", path_text(*candidate));
        end_process();
    }
    return *candidate;
}

std::optional<std::string> ServeArgs::find_tpls_dir() const {
    // Handled apart because find_theme_dir already names src/templates in development mode; going
    // on would look for a second "templates" below it.
    if (dev_dir) return check_exists(fs::path(*dev_dir) / "src" / "templates");
    auto theme_dir = find_theme_dir();
    if (!theme_dir) return std::nullopt;
    return check_exists(*theme_dir / "templates");
}

std::optional<std::string> ServeArgs::get_tpls_dir() const {
    // Called only for their exit on a missing directory. In development mode a missing
    // src/templates is not fatal and gives nothing.
    if (dev_dir)
        (void)get_dev_dir();
    else
        (void)get_theme_dir();
    return find_tpls_dir();
}

std::optional<std::string> ServeArgs::get_tpl_img_dir() const {
    if (!dev_dir) return std::nullopt;
    fs::path p = fs::path(*dev_dir) / "src";
    // Tested directly rather than through check_exists, so a missing directory leaves no TRACE
    // line.
    if (!path_exists(p)) return std::nullopt;
    return path_text(p);
}

std::optional<std::string> ServeArgs::find_manifest_dir() const {
    // In development mode the manifest is looked for in the distribution directory, otherwise at
    // the top of the theme.
    if (dev_dir) return check_exists(fs::path(dist_dir));
    auto theme_dir = find_theme_dir();
    if (!theme_dir) return std::nullopt;
    return check_exists(*theme_dir);
}

std::optional<std::string> ServeArgs::get_manifest_dir() const {
    // Development mode skips the fatal check, since neither the theme name nor its directory is
    // used there.
    if (!dev_dir) (void)get_theme_dir();
    return find_manifest_dir();
}

std::optional<std::string> ServeArgs::find_assets_source_dir() const {
    if (dev_dir) return check_exists(fs::path(dist_dir) / "assets");
    auto theme_dir = find_theme_dir();
    if (!theme_dir) return std::nullopt;
    return check_exists(*theme_dir / "assets");
}

std::optional<std::string> ServeArgs::get_assets_source_dir() const {
    if (!dev_dir) (void)get_theme_dir();
    return find_assets_source_dir();
}

fs::path ServeArgs::get_assets_dist_dir() const {
    fs::path p(dist_dir);
    const std::string base = get_base_prefix();  // the view below points into it
    std::string_view q = trim_slashes(base);
    // The slashes must be gone before joining, because appending an absolute path would replace
    // `p`. With dist_dir "out" and base "/docs/" the result is out/docs/assets; with a CDN prefix
    // set it is out/assets.
    if (!cdn_prefix && !q.empty()) p /= std::string(q);
    return p / "assets";
}

std::optional<std::string> ServeArgs::get_i18_dir() const {
    // Ends the process when the theme or development directory is missing; a missing translation
    // directory only gives nothing.
    auto tpls = get_tpls_dir();
    if (!tpls) return std::nullopt;
    return check_exists(fs::path(*tpls) / "_sorvik/_i18n");
}

std::optional<std::string> ServeArgs::get_content_dir() const {
    auto dev = get_dev_dir();
    fs::path base = dev ? *dev : fs::path(work_dir);
    return canonical_checked(base / "content");
}

std::optional<std::string> ServeArgs::get_content_post_dir() const {
    auto content = get_content_dir();
    if (!content) return std::nullopt;
    fs::path p = fs::path(*content) / "post";
    // With lang "en" the directory is post/en. If that is missing the result is nothing, with no
    // fallback to post. Resolving again covers links below the content directory.
    if (lang) p /= *lang;
    return canonical_checked(p);
}

}  // namespace config
