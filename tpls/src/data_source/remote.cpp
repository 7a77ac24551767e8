/*
 * Gets the text of a remote data source, from the shared cache when it can and otherwise by
 * sending an HTTP request. The cache takes part only when the call asks for a cache time above
 * zero, and its key is a hash of the call's arguments as they were given. An error status is not a
 * failure here: the body of such an answer is returned as text like that of any other.
 */
#include "tpls/src/data_source/remote.hpp"

#include <chrono>

#include "base/src/http_client/client.hpp"
#include "base/src/http_client/redact.hpp"
#include "base/src/log.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/data_source/cache.hpp"
#include "tpls/src/data_source/json_hash.hpp"

namespace tpls {

namespace {

constexpr std::string_view LOG_TARGET = "tpls::data_source";

// Read anew for each client, so a changed limit applies from the next request on.
utils::http::ClientOptions remote_options() {
    const RemoteLimits& limits = remote_limits();
    return {.connect_timeout = limits.connect_timeout,
            .total_timeout = limits.total_timeout,
            .max_redirects = 10,
            .max_body_bytes = limits.max_body_bytes};
}

std::string header_names(const utils::http::Response& response) {
    std::string out = "[";
    for (const auto& [name, value] : response.headers) {
        // A length above 1 means a name already follows the bracket. Two headers give "[a, b]",
        // none give "[]".
        if (out.size() > 1) out += ", ";
        out += name;
    }
    return out + "]";
}

}  // namespace

// The single instance is created on first use and handed out by reference, so a write through it
// reaches later fetches.
RemoteLimits& remote_limits() {
    static RemoteLimits limits;
    return limits;
}

temra::Result<std::string> fetch_remote_text(const DataSourceArgs& args, const temra::Args& call_args,
                                             std::int64_t now) {
    std::uint64_t key = 0;
    if (args.cache_secs > 0) {
        // Lookup and store test the same cache time, so the initial 0 is never used as a key.
        key = args_hash(call_args);
        // The slot may still be empty, before the first store. The loaded snapshot stays unchanged
        // while it is searched, even if another call replaces the map.
        if (auto cache = DATA_SOURCE_CACHE.load()) {
            if (auto entry = cache->fresh(key, now)) {
                LOG_DEBUG(LOG_TARGET, "use cache for: {}", utils::http::redact_url(args.src));
                return entry->text;
            }
        }
    }

    utils::http::Request request{.method = args.post ? utils::http::Method::Post : utils::http::Method::Get,
                                 .url = args.src,
                                 .bearer_token = args.bearer};
    // A payload is sent only with POST; on a GET it is left out. The bearer token goes with both
    // methods.
    if (args.post && args.json_payload) {
        request.body = temra::value::to_json(*args.json_payload);
        request.content_type = "application/json";
    }
    auto client = utils::http::Client::create(remote_options());
    if (!client)
        return std::unexpected(
            temra::Error::chain("create data source http client failed", temra::text_cause(client.error().message)));
    auto response = client->send(request);
    if (!response) {
        const auto& error = response.error();
        LOG_DEBUG(LOG_TARGET, "data source (ds) http request failed, src: {}, error: {}",
                  utils::http::redact_url(args.src), error.message);
        // The split tells a caller whether the request got no answer at all or broke off while the
        // answer was being read.
        const char* message = error.before_response() ? "connect data source url failed" : "read data source url failed";
        return std::unexpected(temra::Error::chain(message, temra::text_cause(error.message)));
    }
    std::string text = response->text();
    LOG_DEBUG(LOG_TARGET, "data source (ds) http response, src: {}, status: {}, elapsed: {}ms, headers: {}",
              utils::http::redact_url(args.src), response->status, double(response->elapsed.count()) / 1000.0,
              header_names(*response));

    // Error answers are used but not kept, so a passing failure is not served for the
    // whole cache time.
    const bool error_status = response->status >= 400 && response->status <= 599;
    if (args.cache_secs > 0 && !error_status) {
        auto current = DATA_SOURCE_CACHE.load();
        // The time comes from the caller, so the lifetime counts from that reading and not from
        // the end of the download. With now 1000 and 60 seconds the entry expires at 1060 and last
        // serves a call at 1059.
        const std::int64_t expires_at = now + std::int64_t(args.cache_secs);
        // A published map is never changed in place: the new one is built as a copy and then
        // swapped in. The first store starts from an empty map.
        DATA_SOURCE_CACHE.store(current ? current->with(key, expires_at, text)
                                        : DataSourceCacheMap{}.with(key, expires_at, text));
    }
    return text;
}

}  // namespace tpls
