#include "sorvik-publish/src/preview/assets_header.hpp"

#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace preview {

namespace {

// The assets source directory as ServeArgs::get_assets_source_dir derives it, except
// that a theme directory gone missing while the server runs gives none instead of
// ending the process from a request.
std::optional<std::filesystem::path> assets_source_dir(const ServeArgs& args) {
    if (!args.dev_dir && (args.theme.empty() || !path_exists(std::filesystem::path(args.work_dir) / "theme" / args.theme)))
        return std::nullopt;
    if (auto source = args.get_assets_source_dir()) return std::filesystem::path(*source);
    return std::nullopt;
}

}  // namespace

http::Response set_header(const ServedFile& served, http::Response res) {
    std::optional<std::filesystem::path> dir;
    if (auto args = tpl_extend::SERVE_ARGS.load()) {
        // Only answers that need a sniff look for the directory.
        auto type = res.header(http::Field::content_type);
        if (!type || *type == "application/octet-stream") {
            dir = assets_source_dir(*args);
        }
    }
    return overwrite_content_type(dir, served, std::move(res));
}

}  // namespace preview
