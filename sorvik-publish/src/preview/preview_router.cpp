// The preview server's route table and the handlers only it uses.
#include "sorvik-publish/src/preview/preview_router.hpp"

#include "base/src/log.hpp"
#include "base/src/utf8.hpp"
#include "sorvik-publish/src/http/static_files.hpp"
#include "sorvik-publish/src/preview/build_info.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/preview/lang_middleware.hpp"
#include "sorvik-publish/src/render/page_view.hpp"

namespace preview {

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

// The pages router's fallback; `uri` as that router sees it (prefix removed, query
// kept). Path "/" (or empty): 307 to base prefix + "/index.html", for every method;
// otherwise 404 "Not Found".
http::Response pages_fallback(std::string_view uri, const std::string& base) {
    LOG_INFO(kTarget, "fallback main router, uri: {}, base_prefix: {}", uri, base);
    std::string_view path = uri.substr(0, uri.find('?'));
    if (path.empty() || path == "/") {
        // The serve start refuses base prefixes that cannot stand in a header.
        if (auto redirect = http::Response::redirect(base + "/index.html")) return std::move(*redirect);
    }
    return not_found_handler();
}

// Corrects the Content-Type of an asset answer by sniffing the file below the assets
// source directory; without that directory the answer passes unchanged.
http::Response assets_header(const config::ServeArgs& args, const http::ServedFile& served, http::Response res) {
    std::optional<std::filesystem::path> dir;
    // Only answers that need a sniff look for the directory.
    auto type = res.header(http::Field::content_type);
    if (!type || *type == "application/octet-stream")
        if (auto source = args.find_assets_source_dir()) dir = std::filesystem::path(*source);
    return overwrite_content_type(dir, served, std::move(res));
}

}  // namespace

http::Response to_http_response(tpls::Response answer) {
    http::Response res(static_cast<http::Status>(answer.status));
    if (answer.content_type) res.set_header(http::Field::content_type, *answer.content_type);
    for (const auto& [name, value] : answer.headers) res.add_header(name, value);
    res.set_body(std::move(answer.body));
    return res;
}

http::Response page_route(http::Request& req, const render::AppState& state) {
    // What the render needs of the request is taken here; the render itself runs on the
    // render pool when there is one.
    struct Page {
        std::shared_ptr<const config::ServeArgs> serve_args;
        std::string path;
        render::QueryMap query;
        temra::Context context;
    };
    auto page = std::make_shared<Page>();
    page->serve_args = state.serve_args;
    for (const auto& [k, v] : req.query_pairs()) page->query.insert_or_assign(k, v);
    if (req.lang()) page->context.insert("__lang", *req.lang());
    // The decoded path may hold bytes that are not UTF-8; the page path is text.
    page->path = utils::utf8_lossy(req.param("file").value_or(""));
    auto render_page = [page] {
        return to_http_response(render::page_response(render::Snapshot::load(page->serve_args), std::move(page->path),
                                                      std::move(page->query), std::move(page->context)));
    };
    if (!state.renders) return render_page();
    return state.renders->answer_later(std::move(render_page));
}

http::Router preview_router(std::shared_ptr<const render::AppState> state, PageHandler page) {
    auto args = state->serve_args;
    const std::string base = args->get_base_prefix();

    http::Router pages;
    pages.route("/*file", http::get([state, page = std::move(page)](http::Request& req) { return page(req, *state); }));
    pages.fallback([base](http::Request& req) { return pages_fallback(req.uri(), base); });

    http::Router app;
    const auto assets_dir = args->get_assets_dist_dir();
    LOG_INFO(kTarget, "use assets dir: {}", config::path_text(assets_dir));
    // "." joined with the directory: an absolute one replaces ".", a relative one stays
    // below the current directory.
    app.nest_service(base + "/assets",
                     http::static_files(std::filesystem::path(".") / assets_dir, handle_error,
                                        [args](const http::Request&, const http::ServedFile& served, http::Response res) {
                                            return assets_header(*args, served, std::move(res));
                                        }));
    app.route("/state/version",
              http::get([](http::Request&) { return http::Response::text(http::Status::ok, std::string(kVersion)); }));
    app.route("/state/build-info",
              http::get([](http::Request&) { return http::Response::text(http::Status::ok, build_info_text()); }));
    app.route("/state/ping", http::get([](http::Request&) { return ping_handler(); }));
    app.fallback([](http::Request&) { return not_found_handler(); });
    app.nest(base, std::move(pages));
    app.route_layer(lang_middleware);
    return app;
}

}  // namespace preview
