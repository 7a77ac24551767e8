#pragma once
// The page route of the preview server: the HTTP side of render::page_view.
#include "sorvik-publish/src/http/router.hpp"
#include "tpls/src/response/response.hpp"

namespace preview {

// Takes the page path ("file"), the query (a repeated key keeps its last value) and the
// language layer's context from the request and answers with the page or error page.
http::Response page_route(http::Request& req);

// A template-services answer as an HTTP response.
http::Response to_http_response(tpls::Response answer);

}  // namespace preview
