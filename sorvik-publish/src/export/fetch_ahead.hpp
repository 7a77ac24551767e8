#pragma once
// The crawl's page requests on a thread of their own, one at a time: while the crawl
// stores a page (parse, link pass, file write) the next page is already being fetched.
// Never more than one request is in flight.
#include <condition_variable>
#include <mutex>
#include <optional>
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
    // Waits for a request still running, then ends the thread.
    ~FetchAhead();
    FetchAhead(const FetchAhead&) = delete;
    FetchAhead& operator=(const FetchAhead&) = delete;

    // Starts fetching `url`; the previous one must have been waited for.
    void start(std::string url);
    // The answer of the request started last.
    utils::Result<FetchedPage> wait();

private:
    void run();

    const UrlQueue& queue_;
    utils::http::Client& client_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> job_;
    std::optional<utils::Result<FetchedPage>> done_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace export_
