#include "base/src/runtime.hpp"

#include <sched.h>

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/src/spin_wait.hpp"

namespace utils {

namespace {

std::atomic<Runtime*> g_main{nullptr};

// Runs `io` until it is stopped; a handler that throws must not take the thread down.
void run_until_stopped(boost::asio::io_context* io) {
    for (;;) {
        try {
            io->run();
            return;
        } catch (const std::exception&) {
        }
    }
}

// How long a connection thread watches its context for more work after a handler ran,
// before it blocks in the kernel: long enough to catch a page coming back from a render
// thread or the next request of a client that waits for each answer.
constexpr auto kWatchAfterWork = std::chrono::microseconds(50);

// Runs a connection context until it is stopped, watching it for a while after each
// piece of work instead of blocking at once (see SpinWait).
void run_connection_context(boost::asio::io_context* io) {
    for (;;) {
        try {
            for (;;) {
                SpinWait watch(kWatchAfterWork);
                while (io->poll() == 0) {
                    if (io->stopped()) return;
                    if (!watch.again()) {
                        if (io->run_one() == 0 && io->stopped()) return;
                        break;
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
}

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
            auto lane = std::make_unique<Lane>();
            lane->guard.emplace(lane->io.get_executor());
            // The context's reactor (its epoll, timer and wake-up descriptors) is made
            // now, not on its first connection, where running out of descriptors would
            // throw out of the accept loop.
            boost::asio::steady_timer ready(lane->io);
            rt->lanes_.push_back(std::move(lane));
        }
        // Reload tasks of two inputs may run side by side; nothing else waits on them.
        for (unsigned i = 0; i < std::min(workers, 2u); ++i) rt->threads_.emplace_back(run_until_stopped, &rt->io_);
        for (auto& lane : rt->lanes_) rt->threads_.emplace_back(run_connection_context, &lane->io);
    } catch (const std::exception& e) {  // a thread or a descriptor the system refused
        rt->shutdown();
        return fail(e.what());
    }
    return rt;
}

boost::asio::io_context& Runtime::next_connection_context() {
    return lanes_[next_lane_.fetch_add(1, std::memory_order_relaxed) % lanes_.size()]->io;
}

void Runtime::shutdown() {
    guard_.reset();
    io_.stop();
    for (auto& lane : lanes_) {
        lane->guard.reset();
        lane->io.stop();
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

Runtime::~Runtime() { shutdown(); }

Runtime* main_runtime() { return g_main.load(); }
void set_main_runtime(Runtime* rt) { g_main.store(rt); }

}  // namespace utils
