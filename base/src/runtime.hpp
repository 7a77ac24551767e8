#pragma once
// The process's asynchronous runtime. Two kinds of io_context:
//   - the task context, run by one or two threads of its own: timers and reload tasks;
//   - connection contexts, one io_context per thread, each run by that thread alone: a
//     connection placed on one reads, answers and times out on that thread, so its
//     handlers take no strand or scheduler lock and never hop threads. Connections, and
//     work a connection spreads over threads (the streams of an HTTP/2 connection), go
//     to them in turn. After a handler ran, a connection thread watches its context for
//     a short while before it blocks, so an answer handed back from another thread or
//     the next request is taken up without a wake-up (see SpinWait).
// The main task runs on the main thread. A second, independent Runtime can be made for a
// server on its own thread.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/src/error.hpp"

namespace utils {

class Runtime {
public:
    // Starts `workers` connection threads (0: one per CPU the process may run on) and the
    // task threads.
    static Result<std::unique_ptr<Runtime>> create(unsigned workers = 0);
    ~Runtime();

    // The task context.
    boost::asio::io_context& io() { return io_; }
    // The connection context for the next connection or piece of spread work, in turn.
    boost::asio::io_context& next_connection_context();
    std::size_t connection_contexts() const { return lanes_.size(); }
    // Stops all threads and joins them.
    void shutdown();

private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    struct Lane {
        boost::asio::io_context io{1};
        std::optional<Guard> guard;
    };

    Runtime() = default;
    boost::asio::io_context io_;
    std::optional<Guard> guard_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<std::size_t> next_lane_{0};
    std::vector<std::thread> threads_;
};

// The number of CPUs this process may run on (a taskset or cgroup narrows it), at least 1:
// more busy threads than that only take turns on the same CPUs and contend for their queue.
unsigned usable_cpus();

// The process-wide runtime set by the entry; null before it is built.
Runtime* main_runtime();
void set_main_runtime(Runtime* rt);

}  // namespace utils
