#include "sorvik-publish/src/export/url_queue.hpp"

namespace export_ {

namespace {

std::string_view without_leading_slashes(std::string_view s) {
    while (s.starts_with('/')) s.remove_prefix(1);
    return s;
}

}  // namespace

bool is_url(std::string_view text) { return text.starts_with("https://") || text.starts_with("http://"); }

utils::Result<UrlQueue> UrlQueue::create(const std::vector<std::string>& start_urls, const std::string& origin,
                                         const std::string& base_prefix, std::vector<std::string> stop_urls) {
    if (start_urls.empty()) return utils::fail("no entrypoints");
    UrlQueue q;
    q.origin_ = origin;
    q.origin_url_ = TRY_CTX(utils::url::parse(origin), "invalid origin: " + origin);
    q.prefix_ = std::string(without_leading_slashes(base_prefix));
    q.stop_urls_ = std::move(stop_urls);
    for (const auto& start : start_urls) {
        if (is_url(start)) return utils::fail("not support absolute url entrypoint");
        std::string_view rest = without_leading_slashes(start);
        if (!rest.starts_with(q.prefix_))
            return utils::fail("invalid entrypoint " + std::string(rest) + ", " + q.prefix_);
        std::string entry = origin + "/" + std::string(rest);
        if (q.seen_.insert(entry).second) q.queue_.push_back(std::move(entry));
    }
    return q;
}

std::optional<std::string> UrlQueue::pop() {
    if (queue_.empty()) return std::nullopt;
    std::string url = std::move(queue_.front());
    queue_.pop_front();
    return url;
}

bool UrlQueue::on_origin(const utils::url::Url& url) const {
    return url.scheme == origin_url_.scheme && url.host == origin_url_.host && url.port == origin_url_.port &&
           url.username.empty() && url.password.empty();
}

bool UrlQueue::is_follow(std::string_view text) const {
    // Parsed, not compared as text: "http://127.0.0.1:PORT@elsewhere/" and
    // "http://127.0.0.1:PORT0/" begin with the origin's text but lie elsewhere.
    auto url = utils::url::parse(text);
    if (!url || !on_origin(*url)) return false;
    std::string rest = url->path_text();
    if (url->query) rest += "?" + *url->query;
    for (const auto& stop : stop_urls_)
        if (rest.starts_with(stop)) return false;
    return without_leading_slashes(rest).starts_with(prefix_);
}

bool UrlQueue::is_ignore(std::string_view url) {
    auto q = url.find('?');
    if (q == std::string_view::npos) return false;
    std::string_view query = url.substr(q + 1);
    query = query.substr(0, query.find('?'));
    return query.find("__not_follow") != std::string_view::npos || query.find("...") != std::string_view::npos;
}

bool UrlQueue::try_push(const std::string& url) {
    if (!is_follow(url) || is_ignore(url)) return false;
    if (seen_.insert(url).second) queue_.push_back(url);
    return true;
}

}  // namespace export_
