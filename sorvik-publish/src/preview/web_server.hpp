#pragma once
// The static file server of the `web` subcommand: "/state/ping" and the files below
// the work directory. Blocks until the server fails.
#include <string>

#include "base/src/error.hpp"

namespace preview {

utils::Result<void> web_server(std::string work_dir, std::string listen);

}  // namespace preview
