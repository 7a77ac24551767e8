#pragma once
// The router of the preview server: the assets route, the state routes, the pages router
// nested under the base prefix with its fallback, the language layer around all of them,
// and the "Not Found" fallback outside the prefix.
#include <functional>
#include <memory>

#include "sorvik-publish/src/http/router.hpp"
#include "sorvik-publish/src/render/app_state.hpp"
#include "tpls/src/response/response.hpp"

namespace preview {

// Answers GET "/*file" below the base prefix (the parameter "file" holds the page path).
using PageHandler = std::function<http::Response(http::Request&, const render::AppState&)>;

// The state's settings give the prefix and the assets directory.
http::Router preview_router(std::shared_ptr<const render::AppState> state, PageHandler page);

// The page route: the page path, the query (a repeated key keeps its last value) and the
// visitor's language rendered over one snapshot of the published state.
http::Response page_route(http::Request& req, const render::AppState& state);

// A template-services answer as an HTTP response.
http::Response to_http_response(tpls::Response answer);

}  // namespace preview
