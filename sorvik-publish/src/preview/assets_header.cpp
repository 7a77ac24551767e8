/*
 * Picks the directory for a content-type sniff from the serve settings, loaded anew for each
 * answer, so replaced settings count from the next answer on. The test here mirrors the one in
 * overwrite_content_type, which does the sniffing.
 */
#include "sorvik-publish/src/preview/assets_header.hpp"

#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace preview {

http::Response set_header(const http::ServedFile& served, http::Response res) {
    std::optional<std::filesystem::path> dir;
    if (auto args = tpl_extend::SERVE_ARGS.load()) {
        // Only answers that need a sniff look for the directory.
        auto type = res.header(http::Field::content_type);
        if (!type || *type == "application/octet-stream") {
            if (auto source = args->find_assets_source_dir()) dir = std::filesystem::path(*source);
        }
    }
    return overwrite_content_type(dir, served, std::move(res));
}

}  // namespace preview
