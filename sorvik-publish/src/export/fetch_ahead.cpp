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

void FetchAhead::add(std::string url) {
    {
        std::lock_guard lock(mutex_);
        todo_.push_back(std::move(url));
    }
    changed_.notify_all();
}

std::size_t FetchAhead::in_hand() const {
    std::lock_guard lock(mutex_);
    return todo_.size() + done_.size() + (fetching_ ? 1 : 0);
}

utils::Result<FetchedPage> FetchAhead::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !done_.empty(); });
    auto out = std::move(done_.front());
    done_.pop_front();
    lock.unlock();
    changed_.notify_all();  // room for one more fetched page
    return out;
}

void FetchAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || (!todo_.empty() && done_.size() < kMaxWaiting); });
        // A stop is seen only between requests, so the shared client is never left with
        // half an exchange.
        if (stop_) return;
        std::string url = std::move(todo_.front());
        todo_.pop_front();
        fetching_ = true;
        lock.unlock();
        auto fetched = fetch_page(url, queue_, client_);
        lock.lock();
        fetching_ = false;
        done_.push_back(std::move(fetched));
        changed_.notify_all();
    }
}

}  // namespace export_
