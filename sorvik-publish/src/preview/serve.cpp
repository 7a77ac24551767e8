// Start-up of the preview server: the settings are published, the theme's assets copied,
// the inputs loaded once each (in the order their directories are checked, so a broken
// workspace ends the process with the same message at the same point), then the router
// is built and the listener serves until it fails.
#include "sorvik-publish/src/preview/serve.hpp"

#include <memory>

#include "base/src/log.hpp"
#include "base/src/process.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/server.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"
#include "sorvik-publish/src/preview/copy_assets.hpp"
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

utils::Result<void> serve(config::ServeArgs args, bool /*watch*/) {
    if (args.dev_dir) {
        LOG_INFO(kTarget, "dev dir: {}", *args.dev_dir);
    } else {
        LOG_INFO(kTarget, "work dir: {}", args.work_dir);
    }
    if (auto lang = args.get_lang()) LOG_INFO(kTarget, "use language: {}", *lang);
    if (auto r = check_base_prefix(args.get_base_prefix()); !r) return r;

    init_serve_args(args);
    if (auto r = copy_assets(args); !r) return r;

    // The inputs, loaded once each; hot reload reruns the same loads from its watchers.
    if (!args.get_tpls_dir()) {
        LOG_ERROR(kTarget, "模板目录未找到");
        utils::exit_now(1);
    }
    load_templates_input(args);

    auto dev = args.get_dev_dir();
    fs::path site_config = (dev ? *dev : args.get_work_dir()) / "sorvik.yaml";
    if (config::path_exists(site_config)) load_site_config_input(site_config);

    fs::path theme_config = (dev ? *dev : args.get_theme_dir()) / "sorvik-theme.yaml";
    if (!config::path_exists(theme_config)) {
        LOG_ERROR(kTarget, "not found theme config: {}", config::path_text(theme_config));
        utils::exit_now(1);
    }
    load_theme_config_input(theme_config);
    if (auto lang_dir = args.get_i18_dir()) load_lang_input(*lang_dir);
    if (auto posts = args.get_content_post_dir()) load_posts_input(*posts);

    auto state = std::make_shared<const render::AppState>(
        render::AppState{std::make_shared<const config::ServeArgs>(args)});
    auto router = preview_router(std::move(state), page_route);

    auto endpoint = TRY_CTX(http::parse_socket_addr(args.listen), "invalid listen addr");
    auto* runtime = utils::main_runtime();
    if (!runtime) return utils::fail("the runtime is not running");
    auto listener = TRY(http::Listener::bind(runtime->io(), endpoint));
    return listener.serve(std::move(router).into_handler());
}

}  // namespace preview
