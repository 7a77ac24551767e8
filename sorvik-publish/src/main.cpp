// The process entry: the runtime, then the main task on the main thread.
#include <cmark-gfm-core-extensions.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/src/process.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/main_task.hpp"

int main(int argc, char** argv) {
    // cmark-gfm registers its extensions without a lock; do it once before any worker
    // thread can render Markdown.
    cmark_gfm_core_extensions_ensure_registered();

    auto runtime = utils::Runtime::create();
    if (!runtime) {
        utils::defect("Failed building the Runtime: " + runtime.error().to_string());
    }
    utils::set_main_runtime(runtime->get());

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    app::main_task(args);

    // Other threads may still hold work; end without running static destructors.
    utils::exit_now(0);
}
