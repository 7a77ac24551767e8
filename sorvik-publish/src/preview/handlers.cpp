/*
 * Builds the shared fixed answers, fills in missing or generic content types by looking at file
 * contents, and starts a router on a listen address. static_header ties the type correction to the
 * work directory, while overwrite_content_type leaves the directory to its caller, who may pass
 * none.
 */
#include "sorvik-publish/src/preview/handlers.hpp"

#include "base/src/log.hpp"
#include "sorvik-publish/src/http/server.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"
#include "sorvik-publish/src/http/sniff_type.hpp"

namespace preview {

namespace fs = std::filesystem;

http::Response handle_error(utils::Error) {
    return http::Response::text(http::Status::internal_server_error, "Something went wrong...");
}

http::Response not_found_handler() { return http::Response::text(http::Status::not_found, "Not Found"); }

http::Response ping_handler() { return http::Response::text(http::Status::ok, "PONG"); }

http::Response overwrite_content_type(const std::optional<fs::path>& dir, const http::ServedFile& served,
                                      http::Response res) {
    auto type = res.header(http::Field::content_type);
    if ((type && *type != "application/octet-stream") || !dir) return res;

    if (!served.relative) {
        // The path was refused before any file was touched: nothing is read.
        std::string_view text = served.uri;
        while (text.starts_with('/')) text.remove_prefix(1);
        LOG_WARN("sorvik_publish::preview", "detect mime failed: {}", (*dir / fs::path(text)).string());
        return res;
    }
    // Joining an empty path would append a trailing slash, so dir is used as it is.
    const fs::path path = served.relative->empty() ? *dir : *dir / *served.relative;
    auto mime = http::detect_mime(path);
    // The result has two layers: detection may fail, or it may succeed without finding a type.
    // Both end in the warning.
    if (mime && *mime) {
        res.set_header(http::Field::content_type, **mime);
    } else {
        LOG_WARN("sorvik_publish::preview", "detect mime failed: {}", path.string());
    }
    return res;
}

http::Response static_header(const std::string& work_dir, const http::ServedFile& served, http::Response res) {
    return overwrite_content_type(fs::path(work_dir), served, std::move(res));
}

utils::Result<void> serve_router(utils::Runtime* runtime, std::string_view listen, http::Router router,
                                 std::function<void()> on_bound) {
    auto endpoint = TRY_CTX(http::parse_socket_addr(listen), "invalid listen addr");
    if (!runtime) return utils::fail("the runtime is not running");
    auto listener = TRY(http::Listener::bind(*runtime, endpoint));
    // Called before serve, which does not return while the listener works; by now the address is
    // bound.
    if (on_bound) on_bound();
    return listener.serve(std::move(router).into_handler());
}

}  // namespace preview
