#include "base/src/runtime.hpp"

#include <sched.h>

#include <atomic>
#include <exception>

namespace utils {

namespace {
std::atomic<Runtime*> g_main{nullptr};
}  // namespace

unsigned usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

Result<std::unique_ptr<Runtime>> Runtime::create(unsigned workers) {
    if (workers == 0) workers = usable_cpus();
    std::unique_ptr<Runtime> rt(new Runtime());
    rt->guard_.emplace(rt->io_.get_executor());
    try {
        for (unsigned i = 0; i < workers; ++i) {
            rt->threads_.emplace_back([io = &rt->io_] {
                for (;;) {
                    try {
                        io->run();
                        return;
                    } catch (const std::exception&) {
                        // A handler that throws must not take the worker down; keep serving.
                    }
                }
            });
        }
    } catch (const std::system_error& e) {
        rt->shutdown();
        return fail(e.what());
    }
    return rt;
}

void Runtime::shutdown() {
    guard_.reset();
    io_.stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

Runtime::~Runtime() { shutdown(); }

Runtime* main_runtime() { return g_main.load(); }
void set_main_runtime(Runtime* rt) { g_main.store(rt); }

}  // namespace utils
