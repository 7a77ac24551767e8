#pragma once
// The preview server's state routes: "/state/version", "/state/build-info" and
// "/state/ping", plain-text answers that never depend on what was loaded.
#include "sorvik-publish/src/http/router.hpp"

namespace preview {

http::Response version_handler();
http::Response build_info_handler();
http::Response ping_handler();

// Adds the three GET routes to the router.
void add_state_routes(http::Router& router);

}  // namespace preview
