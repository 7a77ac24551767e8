/*
 * Wraps a parsed message and offers its path, query, headers and cookies to handlers. The
 * constructors split the target once into views that point into the message's own text, so they
 * stay valid only as long as the Request does. Query pairs and cookies are cut at their separators
 * first and decoded afterwards, so an encoded separator stays part of the data. The query pairs
 * are kept after the first call, while cookies are read from the headers on each call.
 */
#include "sorvik-publish/src/http/request.hpp"

#include "base/src/utf8.hpp"
#include "sorvik-publish/src/http/beast_text.hpp"
#include "sorvik-publish/src/http/percent.hpp"

namespace http {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// The target is read from msg_, as the parameter has been moved from by then; this relies on msg_
// being declared before target_.
Request::Request(Message msg) : msg_(std::move(msg)), target_(to_std(msg_.target())) { split_target(); }

Request::Request(Verb method, std::string_view target) {
    msg_.method(method);
    msg_.target(to_beast(target));
    msg_.version(11);
    // Taken back from the message, not from the argument, whose text may be gone before the
    // request is.
    target_ = to_std(msg_.target());
    split_target();
}

void Request::split_target() {
    std::string_view t = target_;
    // Absolute form ("http://host/path"): keep only the path and query.
    if (t.starts_with("http://") || t.starts_with("https://")) {
        auto scheme_end = t.find("//") + 2;
        auto slash = t.find_first_of("/?", scheme_end);
        t = slash == std::string_view::npos ? std::string_view() : t.substr(slash);
    }
    auto q = t.find('?');
    if (q != std::string_view::npos) {
        query_ = t.substr(q + 1);
        t = t.substr(0, q);
    }
    auto frag = t.find('#');
    if (frag != std::string_view::npos) t = t.substr(0, frag);
    path_ = t.starts_with('/') ? t : std::string_view("/");
    original_path_ = path_;
}

std::optional<std::string_view> Request::header(std::string_view name) const {
    auto it = msg_.find(to_beast(name));
    if (it == msg_.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

std::string Request::uri() const {
    std::string out(path_);
    // Tests for presence, not for text: "/a?" has an empty query and comes back as "/a?".
    if (query_) {
        out += '?';
        out += *query_;
    }
    return out;
}

std::optional<std::string_view> Request::param(std::string_view name) const {
    for (auto& [k, v] : params_)
        if (k == name) return std::string_view(v);
    return std::nullopt;
}

// "a=1&&b" gives ("a", "1") and ("b", ""), the empty part being skipped; "x=1=2" is split at the
// first "=" and gives ("x", "1=2").
QueryPairs parse_query(std::string_view query) {
    QueryPairs out;
    while (!query.empty()) {
        auto amp = query.find('&');
        auto part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        // Decoded bytes that are not UTF-8 become U+FFFD, so every name and value is
        // text that templates and JSON can carry.
        auto eq = part.find('=');
        if (eq == std::string_view::npos)
            out.emplace_back(utils::utf8_lossy(form_decode(part)), std::string());
        else
            out.emplace_back(utils::utf8_lossy(form_decode(part.substr(0, eq))),
                             utils::utf8_lossy(form_decode(part.substr(eq + 1))));
    }
    return out;
}

const QueryPairs& Request::query_pairs() const {
    // Fills the mutable cache without a lock, so two threads must not make the first call on one
    // request together.
    if (!query_pairs_) query_pairs_ = query_ ? parse_query(*query_) : QueryPairs();
    return *query_pairs_;
}

namespace {

// Calls `visit(name, value)` on each "name=value" part of the Cookie headers in order,
// both trimmed, the value without surrounding quotes, still encoded; parts without "="
// or with an empty name are skipped. Stops when `visit` returns true.
template <class Visit>
void for_each_cookie(const Request& req, Visit&& visit) {
    auto [it, end] = req.message().equal_range(boost::beast::http::field::cookie);
    for (; it != end; ++it) {
        std::string_view rest(it->value().data(), it->value().size());
        while (!rest.empty()) {
            auto semi = rest.find(';');
            auto part = trim(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            auto eq = part.find('=');
            if (eq == std::string_view::npos) continue;
            auto name = trim(part.substr(0, eq));
            auto value = trim(part.substr(eq + 1));
            // A lone quote is both front and back of its value; the size test keeps it as it is.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (name.empty()) continue;
            if (visit(name, value)) return;
        }
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_cookies(const Request& req) {
    std::vector<std::pair<std::string, std::string>> out;
    for_each_cookie(req, [&](std::string_view name, std::string_view value) {
        // A cookie whose decoded name or value is not UTF-8 cannot be read: skipped.
        std::string decoded_name = percent_decode(name), decoded_value = percent_decode(value);
        if (utils::is_valid_utf8(decoded_name) && utils::is_valid_utf8(decoded_value))
            out.emplace_back(std::move(decoded_name), std::move(decoded_value));
        return false;
    });
    return out;
}

// The first of parse_cookies with that name, found without decoding the other cookies.
std::optional<std::string> cookie(const Request& req, std::string_view name) {
    std::optional<std::string> found;
    for_each_cookie(req, [&](std::string_view raw_name, std::string_view raw_value) {
        // A name without "%" would decode to itself, so it is compared in place without a copy.
        if (raw_name.find('%') == std::string_view::npos) {
            if (raw_name != name || !utils::is_valid_utf8(raw_name)) return false;
        } else {
            std::string decoded_name = percent_decode(raw_name);
            if (decoded_name != name || !utils::is_valid_utf8(decoded_name)) return false;
        }
        std::string value = percent_decode(raw_value);
        // An unreadable value does not end the search: a later cookie of the same name can still
        // be found, as in parse_cookies.
        if (!utils::is_valid_utf8(value)) return false;
        found = std::move(value);
        return true;
    });
    return found;
}

}  // namespace http
