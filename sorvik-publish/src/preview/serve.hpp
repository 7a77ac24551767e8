#pragma once
// The preview server of `serve`.
#include <functional>

#include "base/src/error.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace preview {

// Runs the preview server with `args`; `watch` turns hot reload on. Comes back only
// when the server cannot start or fails. A missing development, theme or templates
// directory or theme configuration ends the process with exit code 1. The listener runs
// on `runtime`, or on the process's main runtime when none is given; `on_bound` learns
// that the listen address is bound, before the first connection is accepted.
// `render_threads` sizes the page render pool (0: one per hardware thread).
utils::Result<void> serve(config::ServeArgs args, bool watch, utils::Runtime* runtime = nullptr,
                          std::function<void()> on_bound = {}, unsigned render_threads = 0);

}  // namespace preview
