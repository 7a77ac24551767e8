#pragma once
// The fallback of the pages router: the bare base prefix is redirected to its index page,
// anything else below it that no route answers is "Not Found".
#include <string_view>

#include "sorvik-publish/src/http/response.hpp"
#include "sorvik-publish/src/render/app_state.hpp"

namespace preview {

// `uri` is the request URI as the pages router sees it (prefix removed, query kept).
// Path "/" (or empty): 307 to base prefix + "/index.html", for every method; otherwise
// 404 "Not Found".
http::Response not_found_handler2(std::string_view uri, const render::AppState& state);

}  // namespace preview
