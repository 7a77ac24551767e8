#pragma once
// Building the site's template set from the theme and publishing it.
#include "base/src/error.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace render {

// Loads the templates directory with the manifests of the manifest directory, lays the
// site's own functions and filters over it, stores the result in TPLS and registers the
// template-service settings (CDN prefix, the set, the script directory when it exists).
// A failure changes neither TPLS nor the settings. Called at server start and by the
// templates watcher.
utils::Result<void> reload_templates(const config::ServeArgs& args);

}  // namespace render
