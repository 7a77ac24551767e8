#pragma once
// The preview server's router state: made once at start-up, read-only afterwards and
// shared by every request.
#include <memory>

#include "sorvik-publish/src/config/serve_args.hpp"
#include "sorvik-publish/src/render/render_pool.hpp"

namespace render {

struct AppState {
    // The settings the server was started with.
    std::shared_ptr<const config::ServeArgs> serve_args;
    // Where page renders run; without one they run on the thread that asks.
    std::shared_ptr<RenderPool> renders;
};

}  // namespace render
