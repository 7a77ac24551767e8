/*
 * Answers three fixed state paths with status 200 and plain text, each handler building its
 * response afresh from constants or build_info_text.
 */
#include "sorvik-publish/src/preview/state_routes.hpp"

#include "sorvik-publish/src/preview/build_info.hpp"

namespace preview {

http::Response version_handler() { return http::Response::text(http::Status::ok, std::string(kVersion)); }

http::Response build_info_handler() { return http::Response::text(http::Status::ok, build_info_text()); }

http::Response ping_handler() { return http::Response::text(http::Status::ok, "PONG"); }

// The handlers take no argument, so small lambdas adapt them to the router's signature and drop
// the request.
void add_state_routes(http::Router& router) {
    router.route("/state/version", http::get([](http::Request&) { return version_handler(); }));
    router.route("/state/build-info", http::get([](http::Request&) { return build_info_handler(); }));
    router.route("/state/ping", http::get([](http::Request&) { return ping_handler(); }));
}

}  // namespace preview
