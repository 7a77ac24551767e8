#pragma once
// The work list of one export crawl: the page URLs still to fetch, every URL ever queued
// (each page is fetched once), which links the crawl follows, and the pages processed
// and failed for the summary.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/src/error.hpp"
#include "base/src/url/url.hpp"

namespace export_ {

// True when `text` begins with "https://" or "http://" (lower case, byte for byte).
bool is_url(std::string_view text);

class UrlQueue {
public:
    // `origin` is "http://127.0.0.1:PORT"; `base_prefix` the option text as given.
    // Fails with "no entrypoints", "not support absolute url entrypoint" or
    // "invalid entrypoint <rest>, <prefix>".
    static utils::Result<UrlQueue> create(const std::vector<std::string>& start_urls, const std::string& origin,
                                          const std::string& base_prefix, std::vector<std::string> stop_urls);

    // The next URL to fetch, removed from the queue; empty when none is left.
    std::optional<std::string> pop();
    // Queues an absolute URL without fragment when the crawl follows it; true when it
    // is followed (queued now or before).
    bool try_push(const std::string& url);
    // On the crawl's origin (scheme, host and port parsed and equal, no user info),
    // outside every stop URL and under the base prefix.
    bool is_follow(std::string_view url) const;
    // The query (up to a second "?") holds "__not_follow" or "...".
    static bool is_ignore(std::string_view url);
    // Same scheme, host and port as the origin, and no user info.
    bool on_origin(const utils::url::Url& url) const;

    void mark_downloaded(const std::string& url) { downloaded_.insert(url); }
    std::size_t downloaded_count() const { return downloaded_.size(); }
    bool has_failed() const { return !failed.empty(); }
    const std::string& origin() const { return origin_; }

    // (status, page URL) in the order the pages failed; appended by the crawl.
    std::vector<std::pair<std::uint16_t, std::string>> failed;

private:
    UrlQueue() = default;

    std::deque<std::string> queue_;
    std::unordered_set<std::string> downloaded_;
    std::unordered_set<std::string> seen_;
    std::string origin_;
    utils::url::Url origin_url_;
    std::string prefix_;
    std::vector<std::string> stop_urls_;
};

}  // namespace export_
