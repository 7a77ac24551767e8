#pragma once
// The process's asynchronous runtime: one io_context run by a pool of worker threads.
// The main task runs on the main thread; connections, timers and reload tasks run on
// the workers. A second, independent Runtime can be made for a server on its own thread.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/src/error.hpp"

namespace utils {

class Runtime {
public:
    // Starts `workers` threads (0: one per CPU the process may run on).
    static Result<std::unique_ptr<Runtime>> create(unsigned workers = 0);
    ~Runtime();

    boost::asio::io_context& io() { return io_; }
    // Stops the workers and joins them.
    void shutdown();

private:
    Runtime() = default;
    boost::asio::io_context io_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
    std::vector<std::thread> threads_;
};

// The number of CPUs this process may run on (a taskset or cgroup narrows it), at least 1:
// more busy threads than that only take turns on the same CPUs and contend for their queue.
unsigned usable_cpus();

// The process-wide runtime set by the entry; null before it is built.
Runtime* main_runtime();
void set_main_runtime(Runtime* rt);

}  // namespace utils
