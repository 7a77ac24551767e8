#pragma once
// One HTTP request as handlers see it: the parsed message, the path as the current
// router sees it (a nesting prefix removed), route parameters, the router state and
// per-request extensions that middleware puts in for the handlers behind it.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace http {

using Verb = boost::beast::http::verb;
using Message = boost::beast::http::request<boost::beast::http::string_body>;

class Router;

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

    // The router state; the type must be the one the router was given.
    template <class T>
    const T& state() const {
        auto* p = std::any_cast<std::shared_ptr<const T>>(&state_);
        if (!p || !*p) throw std::bad_any_cast();
        return **p;
    }

    // Per-request values keyed by type; insert replaces a value of the same type.
    template <class T>
    void insert_extension(T value) {
        for (auto& e : extensions_)
            if (e.type() == typeid(T)) {
                e = std::move(value);
                return;
            }
        extensions_.emplace_back(std::move(value));
    }
    template <class T>
    const T* extension() const {
        for (auto& e : extensions_)
            if (auto* p = std::any_cast<T>(&e)) return p;
        return nullptr;
    }

private:
    friend class Router;
    void split_target();

    Message msg_;
    std::string target_;
    std::string_view path_;
    std::string_view original_path_;
    std::optional<std::string_view> query_;
    std::vector<std::pair<std::string, std::string>> params_;
    std::any state_;
    std::vector<std::any> extensions_;
};

// Query pairs, form-decoded, in order; a pair without "=" has an empty value. Bytes
// that do not decode to UTF-8 are replaced by U+FFFD.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);
// The request's query pairs (none without a query).
std::vector<std::pair<std::string, std::string>> query_pairs(const Request& req);
// Cookies of every Cookie header, in order; values percent-decoded; a part without
// "=", with an empty name or whose decoded name or value is not UTF-8 is skipped.
std::vector<std::pair<std::string, std::string>> parse_cookies(const Request& req);
// The first cookie of that name.
std::optional<std::string> cookie(const Request& req, std::string_view name);

}  // namespace http
