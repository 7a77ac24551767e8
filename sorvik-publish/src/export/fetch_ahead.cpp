#include "sorvik-publish/src/export/fetch_ahead.hpp"

namespace export_ {

FetchAhead::FetchAhead(const UrlQueue& queue, utils::http::Client& client)
    : queue_(queue), client_(client), thread_([this] { run(); }) {}

FetchAhead::~FetchAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FetchAhead::start(std::string url) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(url);
        done_.reset();
    }
    changed_.notify_all();
}

utils::Result<FetchedPage> FetchAhead::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_.has_value(); });
    auto out = std::move(*done_);
    done_.reset();
    return out;
}

void FetchAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A job already taken finishes before the stop is seen, so the destructor never
        // leaves a request half done on the shared client.
        changed_.wait(lock, [this] { return stop_ || job_.has_value(); });
        if (!job_) return;
        std::string url = std::move(*job_);
        job_.reset();
        lock.unlock();
        auto fetched = fetch_page(url, queue_, client_);
        lock.lock();
        done_ = std::move(fetched);
        changed_.notify_all();
        if (stop_) return;
    }
}

}  // namespace export_
