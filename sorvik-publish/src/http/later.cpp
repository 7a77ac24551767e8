/*
 * Hands one answer from the thread that makes it to the connection that sends it, whichever side
 * comes first: one mutex guards the parked answer, the parked callback and the pending amendments.
 */
#include "sorvik-publish/src/http/later.hpp"

namespace http {

void Later::finish(Response res) {
    std::move_only_function<void(Response)> deliver;
    {
        std::lock_guard lock(mutex_);
        for (auto& change : amendments_) change(res);
        amendments_.clear();
        if (!deliver_) {
            ready_ = std::move(res);
            return;
        }
        deliver = std::move(deliver_);
    }
    // Called after the lock is released, so a callback that comes back to this object does not
    // deadlock on mutex_, which is not recursive.
    deliver(std::move(res));
}

void Later::when_ready(std::move_only_function<void(Response)> deliver) {
    std::optional<Response> res;
    {
        std::lock_guard lock(mutex_);
        if (!ready_) {
            deliver_ = std::move(deliver);
            return;
        }
        res = std::move(ready_);
        ready_.reset();
    }
    deliver(std::move(*res));
}

void Later::amend(std::function<void(Response&)> change) {
    std::lock_guard lock(mutex_);
    if (ready_) {
        change(*ready_);
        return;
    }
    amendments_.push_back(std::move(change));
}

Response Response::deferred(std::shared_ptr<Later> later) {
    Response r;
    r.later_ = std::move(later);
    return r;
}

void Response::amend(const std::function<void(Response&)>& change) {
    if (later_) {
        later_->amend(change);
    } else {
        change(*this);
    }
}

}  // namespace http
