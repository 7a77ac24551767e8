#pragma once
// Publishing the settings of a preview-server start in the site settings slots.
#include "sorvik-publish/src/config/serve_args.hpp"

namespace preview {

// Sets BASE_URL_PREFIX (from the base prefix option) and then SERVE_ARGS, replacing
// whatever an earlier start stored.
void init_serve_args(config::ServeArgs args);

}  // namespace preview
