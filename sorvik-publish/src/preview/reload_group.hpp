#pragma once
// One reload group of the preview server: the task that reruns an input's load when
// the input's files change.
//
// The change handler (on the watcher's thread) try-locks the busy flag: when it is
// free it wakes the task; when the task holds it (during a load and for the busy
// period after it) the change marks the group dirty. The task, woken, takes the flag,
// runs the load, stays busy for the busy period, releases the flag and, when changes
// came in meanwhile, loads once more (however many came) — so a change made during a
// load is never left unserved. The task runs on the runtime's workers through a strand
// of its own: one group never runs two loads at once, different groups may.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "sorvik-publish/src/preview/watch_event.hpp"

namespace preview {

class ReloadGroup : public std::enable_shared_from_this<ReloadGroup> {
public:
    ReloadGroup(boost::asio::io_context& io, std::function<void()> load, std::chrono::milliseconds busy_period);

    // Spawns the task: it waits for the first wake-up.
    void start();
    // The change handler: errors are logged, changes wake the task or mark it dirty.
    void on_batch(const WatchBatch& batch);

private:
    void wait();
    void try_load();
    void end_busy();
    void signal();

    std::function<void()> load_;
    std::chrono::milliseconds busy_period_;
    // The busy flag, used only through try-lock and release (an atomic rather than a
    // mutex: the task takes it on one worker thread and may release it on another).
    bool try_lock_busy() { return !busy_.exchange(true, std::memory_order_acq_rel); }
    void release_busy() { busy_.store(false, std::memory_order_release); }
    std::atomic<bool> busy_{false};
    std::atomic<bool> dirty_{false};
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::steady_timer wake_;   // a pending wait is the task's listener
    boost::asio::steady_timer sleep_;  // the busy period
};

}  // namespace preview
