#pragma once
// One HTTP request as handlers see it: the parsed message, the path as the current
// router sees it (a nesting prefix removed), route parameters, the query pairs (decoded
// once, on first use) and the visitor's language that a language layer puts in for the
// handlers behind it.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/container/small_vector.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

using Verb = boost::beast::http::verb;
using Message = boost::beast::http::request<boost::beast::http::string_body>;

class Router;

using QueryPairs = std::vector<std::pair<std::string, std::string>>;
// A request's route parameters: routes have one or two, kept without an allocation.
using RouteParams = boost::container::small_vector<std::pair<std::string, std::string>, 2>;

class Request {
public:
    explicit Request(Message msg);
    // A request without body for tests and in-process calls.
    Request(Verb method, std::string_view target);
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    Verb method() const { return msg_.method(); }
    const Message& message() const { return msg_; }
    // A header's value (the first of that name), or nullopt.
    std::optional<std::string_view> header(std::string_view name) const;

    // Path as the current router sees it, still percent-encoded; always begins with "/".
    std::string_view path() const { return path_; }
    // Query text after "?", still encoded; nullopt when the target had no "?".
    std::optional<std::string_view> query() const { return query_; }
    // Path and, when there was a query, "?" and the query: the URI as this router sees it.
    std::string uri() const;
    // The request target exactly as received.
    std::string_view target() const { return target_; }
    // The path of the target before any nesting prefix was removed, still encoded.
    std::string_view original_path() const { return original_path_; }

    // A route parameter (":name" or "*name"), percent-decoded; nullopt when absent.
    std::optional<std::string_view> param(std::string_view name) const;

    // Query pairs, form-decoded, in order (see parse_query); decoded on the first call
    // and kept for the request's other readers.
    const QueryPairs& query_pairs() const;

    // The visitor's language as a language layer chose it; nothing when no layer ran
    // or none was chosen.
    const std::optional<std::string>& lang() const { return lang_; }
    void set_lang(std::optional<std::string> lang) { lang_ = std::move(lang); }

private:
    friend class Router;
    void split_target();

    Message msg_;
    // The message's own target text, which it keeps unchanged while the request lives.
    std::string_view target_;
    std::string_view path_;
    std::string_view original_path_;
    std::optional<std::string_view> query_;
    RouteParams params_;
    mutable std::optional<QueryPairs> query_pairs_;
    std::optional<std::string> lang_;
};

// Query pairs, form-decoded, in order; a pair without "=" has an empty value. Bytes
// that do not decode to UTF-8 are replaced by U+FFFD.
QueryPairs parse_query(std::string_view query);
// The request's query pairs (none without a query).
inline const QueryPairs& query_pairs(const Request& req) { return req.query_pairs(); }
// Cookies of every Cookie header, in order; values percent-decoded; a part without
// "=", with an empty name or whose decoded name or value is not UTF-8 is skipped.
std::vector<std::pair<std::string, std::string>> parse_cookies(const Request& req);
// The first cookie of that name.
std::optional<std::string> cookie(const Request& req, std::string_view name);

}  // namespace http
