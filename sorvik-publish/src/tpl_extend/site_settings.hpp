#pragma once
// The settings of a run as the site layer reads them: the serve settings and the site's
// base URL prefix, each in a process-wide slot. The preview server writes both when it
// starts, before anything is loaded; readers take lock-free snapshots.
#include <memory>
#include <string>

#include "base/src/error.hpp"
#include "base/src/slot.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace tpl_extend {

// The serve settings of the run; unset until the preview server starts.
extern utils::Slot<config::ServeArgs> SERVE_ARGS;
// "" or "/" + the base prefix without its outer slashes; unset until the server starts
// (the empty text counts as set).
extern utils::Slot<std::string> BASE_URL_PREFIX;

// The current serve settings, or "not initialize global serve args" while unset.
utils::Result<std::shared_ptr<const config::ServeArgs>> shared_serve_args();

// Replaces the base URL prefix.
void set_base_url_prefix(std::string prefix);

}  // namespace tpl_extend
