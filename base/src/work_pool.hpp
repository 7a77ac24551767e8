#pragma once
// A pool of threads that run posted jobs, built for jobs that arrive one at a time from
// other threads and should start at once:
//   - an idle thread sleeps on a word of its own, and the thread that went idle last is
//     the first one given a job: under a light load one thread, warm in its CPU's caches,
//     takes every job instead of the jobs rotating over all threads and CPUs;
//   - a thread that has just finished a job watches its word for a short while (`spin`)
//     before it sleeps, so a job handed to it soon after starts without a system call on
//     either side.
// Jobs nobody is idle for wait in order of arrival.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace utils {

class WorkPool {
public:
    using Job = std::move_only_function<void()>;

    // Starts `threads` threads (at least 1). Throws std::system_error when the system
    // refuses a thread, like std::thread.
    WorkPool(unsigned threads, std::chrono::nanoseconds spin);
    // Lets running jobs end, drops the jobs still waiting and joins the threads.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Runs `job` on one of the threads. A job must not throw.
    void post(Job job);
    // The threads waiting for a job now.
    std::size_t idle();

private:
    struct Worker {
        std::atomic<std::uint32_t> state{0};
        Job handed;  // the job given to this worker while it was idle
    };

    void stop() noexcept;
    void run(Worker& self);
    // Waits, idle, for a job handed to `self`; false when the pool stops.
    bool wait_for_job(Worker& self, bool spin);

    const std::chrono::nanoseconds spin_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::deque<Job> waiting_;
    std::vector<Worker*> idle_;  // most recently idle last
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

}  // namespace utils
