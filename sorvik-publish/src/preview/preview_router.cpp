#include "sorvik-publish/src/preview/preview_router.hpp"

#include "base/src/log.hpp"
#include "sorvik-publish/src/preview/assets_header.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/preview/lang_middleware.hpp"
#include "sorvik-publish/src/preview/pages_fallback.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"
#include "sorvik-publish/src/preview/state_routes.hpp"
#include "sorvik-publish/src/http/static_files.hpp"

namespace preview {

http::Router preview_router(std::shared_ptr<const render::AppState> state, http::Handler page) {
    const config::ServeArgs& args = *state->serve_args;
    const std::string base = args.get_base_prefix();

    http::Router pages;
    pages.route("/*file", http::get(std::move(page)));
    pages.fallback([](http::Request& req) { return not_found_handler2(req.uri(), req.state<render::AppState>()); });

    http::Router app;
    const auto assets_dir = args.get_assets_dist_dir();
    LOG_INFO("sorvik_publish::preview", "use assets dir: {}", config::path_text(assets_dir));
    // "." joined with the directory: an absolute one replaces ".", a relative one stays
    // below the current directory.
    app.nest_service(base + "/assets",
                     http::static_files(std::filesystem::path(".") / assets_dir, handle_error,
                                  [](const http::Request&, const http::ServedFile& served, http::Response res) {
                                      return set_header(served, std::move(res));
                                  }));
    add_state_routes(app);
    app.fallback([](http::Request&) { return not_found_handler(); });
    app.nest(base, std::move(pages));
    app.route_layer(lang_middleware);
    app.with_state(std::move(state));
    return app;
}

}  // namespace preview
