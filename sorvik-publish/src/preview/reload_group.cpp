#include "sorvik-publish/src/preview/reload_group.hpp"

#include <boost/asio/post.hpp>

#include "base/src/log.hpp"

namespace preview {

namespace {

constexpr const char* kTarget = "sorvik_publish::preview";

}  // namespace

ReloadGroup::ReloadGroup(boost::asio::io_context& io, std::function<void()> load, std::chrono::milliseconds busy_period)
    : load_(std::move(load)),
      busy_period_(busy_period),
      strand_(boost::asio::make_strand(io.get_executor())),
      wake_(strand_),
      sleep_(strand_) {}

void ReloadGroup::start() {
    boost::asio::post(strand_, [self = shared_from_this()] { self->wait(); });
}

void ReloadGroup::on_batch(const WatchBatch& batch) {
    if (const auto* errors = std::get_if<std::vector<WatchError>>(&batch)) {
        for (const WatchError& e : *errors) LOG_ERROR(kTarget, "{}", e.debug());
        return;
    }
    // Every change of a batch was made before the batch arrived, so a load that the
    // batch wakes covers all of them: only a batch that finds the group busy marks it.
    bool woke = false;
    for (const WatchEvent& event : std::get<std::vector<WatchEvent>>(batch)) {
        if (woke) {
            // One wake-up per batch: a second signal sent late could wake the task again
            // after the load it already caused, for a reload nobody needs.
            LOG_TRACE(kTarget, "watch event: {}", event.debug());
            continue;
        }
        if (try_lock_busy()) {
            LOG_TRACE(kTarget, "watch event: {}", event.debug());
            release_busy();
            signal();
            woke = true;
            continue;
        }
        // The task is loading or in its busy period: it loads once more when that
        // ends. Should the flag have come free just now, the task already waits again
        // and is woken here.
        dirty_.store(true);
        if (try_lock_busy()) {
            release_busy();
            signal();
            woke = true;
        }
    }
}

// Runs on the strand, after every handler that was posted before it: the task is then
// either waiting (and wakes) or holds the flag (and the change is covered by the load
// it is running or by the dirty rerun).
void ReloadGroup::signal() {
    boost::asio::post(strand_, [self = shared_from_this()] { self->wake_.cancel(); });
}

void ReloadGroup::wait() {
    wake_.expires_at(boost::asio::steady_timer::time_point::max());
    wake_.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->try_load(); });
}

void ReloadGroup::try_load() {
    if (!try_lock_busy()) return wait();  // the handler holds it for an instant and signals again
    dirty_.store(false);  // this load reads every change made before it starts
    load_();
    sleep_.expires_after(busy_period_);
    sleep_.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->end_busy(); });
}

void ReloadGroup::end_busy() {
    release_busy();
    if (dirty_.load()) return try_load();
    wait();
}

}  // namespace preview
