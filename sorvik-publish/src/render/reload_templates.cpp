/*
 * Builds a new template set off to the side and then makes it current. The steps that can return
 * an error come before the store into TPLS, so a failed reload leaves the previous set serving
 * requests. The site functions are laid over the theme's set while it is still private to this
 * call. After the store, the settings are registered with the same shared pointer.
 */
#include "sorvik-publish/src/render/reload_templates.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "base/src/log.hpp"
#include "img-assets/src/release.hpp"
#include "sorvik-publish/src/render/site_functions.hpp"
#include "sorvik-publish/src/render/tpls_slot.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/tpl_dir_source.hpp"

namespace render {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::render";

std::string name_list(const temra::Temra& set) {
    std::string out = "[";
    bool first = true;
    for (const auto& [name, tpl] : set.templates()) {
        if (!first) out += ", ";
        first = false;
        out += nlohmann::json(name).dump();
    }
    return out + "]";
}

}  // namespace

utils::Result<void> reload_templates(const config::ServeArgs& args) {
    // Development mode: the theme's images are released into the distribution directory.
    if (auto img_dir = args.get_tpl_img_dir()) {
        if (auto scan_dir = args.find_tpls_dir()) {
            if (auto r = img_assets::dist(*scan_dir, *img_dir, args.dist_dir); !r) return r;
        }
    }
    auto tpls_dir = args.find_tpls_dir();
    if (!tpls_dir) return utils::fail("not found templates dir");
    auto manifest_dir = args.find_manifest_dir();
    if (!manifest_dir) return utils::fail("not found manifest dir");
    LOG_INFO(kTarget, "use templates dir: {}, manifest: {}", *tpls_dir, *manifest_dir);

    tpls::TplDirSource manifests(*manifest_dir);
    auto shared = TRY(tpls::SharedTemra::create_from_loader_with_assets(tpls::TplDirSource(*tpls_dir), &manifests));
    if (auto r = shared.overwrite(site_functions()); !r) return r;

    // Only for the log line; a set that cannot be read here does not fail the reload.
    if (auto set = shared.try_temra()) {
        LOG_DEBUG(kTarget, "templates loaded: {}, count: {}", name_list(**set), (*set)->templates().size());
    }

    auto published = std::make_shared<const tpls::SharedTemra>(std::move(shared));
    // The pointer is copied in, not moved, because SetupConf needs the same object below:
    // Snapshot::load compares the two pointers to tell whether they came from one reload.
    TPLS.store(published);

    std::optional<std::string> js_dir;
    auto now_tpls = args.find_tpls_dir();
    fs::path js_path = now_tpls ? fs::path(*now_tpls) / "_sorvik/_js" : fs::path();
    if (now_tpls && config::path_exists(js_path)) {
        js_dir = config::path_text(js_path);
    } else {
        // A missing script directory is only warned about: js_dir stays empty and the reload still
        // succeeds.
        LOG_WARN(kTarget, "not found script dir: {}", now_tpls ? config::path_text(js_path) : std::string());
    }

    tpls::setup::SetupConf::register_(
        tpls::setup::SetupConf{args.get_cdn_prefix(), std::move(published), std::nullopt, std::move(js_dir)});
    return {};
}

}  // namespace render
