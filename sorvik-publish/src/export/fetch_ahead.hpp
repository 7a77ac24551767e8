#pragma once
// The crawl's page requests on a thread of their own, one at a time and in the order the
// URLs were added: while the crawl stores a page (parse, link pass, file write) the next
// pages are already being fetched. Never more than one request is in flight, and at most
// a few fetched pages wait to be stored.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/src/error.hpp"
#include "base/src/http_client/client.hpp"
#include "sorvik-publish/src/export/download_page.hpp"
#include "sorvik-publish/src/export/url_queue.hpp"

namespace export_ {

class FetchAhead {
public:
    // Both must outlive this; of `queue` only its origin is read.
    FetchAhead(const UrlQueue& queue, utils::http::Client& client);
    // Waits for a request still running, then ends the thread; URLs not yet fetched are
    // dropped.
    ~FetchAhead();
    FetchAhead(const FetchAhead&) = delete;
    FetchAhead& operator=(const FetchAhead&) = delete;

    // Queues `url` to be fetched after those added before.
    void add(std::string url);
    // URLs added whose answer `next` has not returned yet.
    std::size_t in_hand() const;
    // The answer for the oldest URL in hand (which there must be), waiting for it.
    utils::Result<FetchedPage> next();

private:
    void run();

    static constexpr std::size_t kMaxWaiting = 8;  // fetched pages not yet taken

    const UrlQueue& queue_;
    utils::http::Client& client_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> todo_;
    std::deque<utils::Result<FetchedPage>> done_;
    bool fetching_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace export_
