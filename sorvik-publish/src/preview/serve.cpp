// Start-up of the preview server: the settings are published, the theme's assets copied,
// the inputs loaded once each and, with watching on, kept current by their reload
// groups (in the order their directories are checked, so a broken workspace ends the
// process with the same message at the same point), then the router is built and the
// listener serves until it fails.
#include "sorvik-publish/src/preview/serve.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/src/log.hpp"
#include "base/src/process.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/preview/copy_assets.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/preview/hot_reload.hpp"
#include "sorvik-publish/src/preview/init_serve_args.hpp"
#include "sorvik-publish/src/preview/inputs.hpp"
#include "sorvik-publish/src/preview/preview_router.hpp"

namespace preview {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

// A base prefix is nested into the router and written into the Location of the index
// redirect: route pattern characters, controls and a clash with the state routes
// cannot be served.
utils::Result<void> check_base_prefix(const std::string& base) {
    for (unsigned char c : base)
        if (c == '*' || c == ':' || c < 0x20 || c == 0x7f)
            return utils::fail("invalid base prefix: " + base);
    if (base == "/state" || base.starts_with("/state/")) return utils::fail("invalid base prefix: " + base);
    return {};
}

}  // namespace

utils::Result<void> serve(config::ServeArgs args, bool watch, utils::Runtime* runtime,
                          std::function<void()> on_bound, unsigned render_threads) {
    if (args.dev_dir) {
        LOG_INFO(kTarget, "dev dir: {}", *args.dev_dir);
    } else {
        LOG_INFO(kTarget, "work dir: {}", args.work_dir);
    }
    if (auto lang = args.get_lang()) LOG_INFO(kTarget, "use language: {}", *lang);
    if (auto r = check_base_prefix(args.get_base_prefix()); !r) return r;

    init_serve_args(args);
    if (auto r = copy_assets(args); !r) return r;

    // The inputs, loaded once each; with watching on, each becomes a reload group whose
    // watcher handle lives as long as the server.
    if (!runtime) runtime = utils::main_runtime();
    boost::asio::io_context* io = runtime ? &runtime->io() : nullptr;
    std::vector<std::unique_ptr<FsWatcher>> watchers;
    auto keep = [&](std::vector<std::string> paths, std::function<void()> load) -> utils::Result<void> {
        auto handle = TRY(hot_reload(io, paths, watch, std::move(load)));
        if (handle) watchers.push_back(std::move(handle));
        return {};
    };

    auto tpls_dir = args.get_tpls_dir();
    if (!tpls_dir) {
        LOG_ERROR(kTarget, "模板目录未找到");
        utils::exit_now(1);
    }
    std::vector<std::string> template_paths{*tpls_dir};
    if (auto manifest_dir = args.get_manifest_dir()) {
        for (const char* name : {"assets-manifest.json", "img-manifest.json"}) {
            fs::path manifest = fs::path(*manifest_dir) / name;
            if (config::path_exists(manifest)) template_paths.push_back(config::path_text(manifest));
        }
    }
    if (auto r = keep(template_paths, [args] { load_templates_input(args); }); !r) return r;

    auto dev = args.get_dev_dir();
    fs::path site_config = (dev ? *dev : args.get_work_dir()) / "sorvik.yaml";
    if (config::path_exists(site_config)) {
        if (auto r = keep({config::path_text(site_config)}, [site_config] { load_site_config_input(site_config); }); !r)
            return r;
    }

    fs::path theme_config = (dev ? *dev : args.get_theme_dir()) / "sorvik-theme.yaml";
    if (!config::path_exists(theme_config)) {
        LOG_ERROR(kTarget, "not found theme config: {}", config::path_text(theme_config));
        utils::exit_now(1);
    }
    if (auto r = keep({config::path_text(theme_config)}, [theme_config] { load_theme_config_input(theme_config); }); !r)
        return r;

    if (auto lang_dir = args.get_i18_dir()) {
        if (auto r = keep({*lang_dir}, [dir = *lang_dir] { load_lang_input(dir); }); !r) return r;
    }
    if (auto posts = args.get_content_post_dir()) {
        if (auto r = keep({*posts}, [dir = *posts] { load_posts_input(dir); }); !r) return r;
    }

    auto state = std::make_shared<const render::AppState>(
        render::AppState{std::make_shared<const config::ServeArgs>(args), std::make_shared<render::RenderPool>(render_threads)});
    auto router = preview_router(std::move(state), page_route);

    return serve_router(runtime, args.listen, std::move(router), std::move(on_bound));
}

}  // namespace preview
