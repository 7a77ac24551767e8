#pragma once
// The router of the preview server: the assets route, the state routes, the pages router
// nested under the base prefix with its fallback, the language layer around all of them,
// and the "Not Found" fallback outside the prefix.
#include <memory>

#include "sorvik-publish/src/http/router.hpp"
#include "sorvik-publish/src/render/app_state.hpp"

namespace preview {

// `page` answers GET "/*file" below the base prefix (the parameter "file" holds the page
// path); the state's settings give the prefix and the assets directory.
http::Router preview_router(std::shared_ptr<const render::AppState> state, http::Handler page);

}  // namespace preview
