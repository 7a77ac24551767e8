// The process entry: the runtime, then the main task on the main thread.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/src/process.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/main_task.hpp"

int main(int argc, char** argv) {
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
