/*
 * Serves a work directory over HTTP through one router. web_server logs its two arguments, has
 * web_router build the routes and hands the router to serve_router on the main runtime, whose
 * result it returns. The ping route is answered by ping_handler, while other paths go to the file
 * service, whose responses pass through static_header.
 */
#include "sorvik-publish/src/preview/web_server.hpp"

#include <filesystem>

#include "base/src/log.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/router.hpp"
#include "sorvik-publish/src/http/static_files.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"

namespace preview {

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

// The router of the `web` server.
http::Router web_router(std::string work_dir) {
    // "." joined with the work directory: an absolute one replaces ".".
    auto served_dir = std::filesystem::path(".") / work_dir;
    // The callback holds its own copy of work_dir because it outlives this function inside the
    // returned router; a reference would dangle.
    auto files = http::static_files(served_dir, handle_error,
                                    [work_dir](const http::Request&, const http::ServedFile& served, http::Response res) {
                                        return static_header(work_dir, served, std::move(res));
                                    });
    http::Router router;
    router.route("/state/ping", http::get([](http::Request&) { return ping_handler(); }));
    router.nest_service("/", std::move(files));
    router.fallback([](http::Request&) { return not_found_handler(); });
    return router;
}

}  // namespace

utils::Result<void> web_server(std::string work_dir, std::string listen) {
    LOG_INFO(kTarget, "work dir: {}", work_dir);
    LOG_INFO(kTarget, "listen at: http://{}", listen);
    auto router = web_router(work_dir);
    return serve_router(utils::main_runtime(), listen, std::move(router));
}

}  // namespace preview
