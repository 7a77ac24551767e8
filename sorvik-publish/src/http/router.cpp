/*
 * Picks the handler for a request by path, then by method, and runs it. The registration calls
 * turn patterns into entries made of segments; handle tries the entries in turn and keeps the one
 * with the smallest key of segment kinds. The method is looked at only after that, so a known path
 * with an unknown method gets a 405 and not the fallback. A nested entry passes the request on
 * with its prefix cut from the path. A layer wraps what is registered when it is added, so the
 * order of these calls matters.
 */
#include "sorvik-publish/src/http/router.hpp"

#include <fmt/format.h>

#include <boost/container/small_vector.hpp>

#include <array>

#include "base/src/process.hpp"
#include "sorvik-publish/src/http/beast_text.hpp"
#include "sorvik-publish/src/http/percent.hpp"

namespace http {

// Whatever the handler throws becomes a plain 500 whose text tells the client nothing about the
// cause.
Response call_handler(const Handler& handler, Request& req) {
    try {
        return handler(req);
    } catch (...) {
        return Response::text(Status::internal_server_error, "Internal Server Error");
    }
}

namespace {

// Order of methods in an Allow header.
constexpr std::array<Verb, 9> kAllowOrder = {Verb::get,     Verb::head,  Verb::post,
                                             Verb::put,     Verb::delete_, Verb::patch,
                                             Verb::options, Verb::trace, Verb::connect};

[[noreturn]] void bad_pattern(std::string_view pattern, const char* why) {
    utils::defect(fmt::format("invalid route pattern \"{}\": {}", pattern, why));
}

// Takes the next segment of `rest` (up to "/" or the end) and advances past it.
std::string_view next_segment(std::string_view& rest) {
    // The slash stays at the front of the remainder, so callers can tell an end from a trailing
    // slash: "a" leaves nothing, "a/" leaves "/".
    auto slash = rest.find('/');
    auto seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    return seg;
}

}  // namespace

// A second handler for a method replaces the first, so the list holds at most one for each method.
MethodRouter& MethodRouter::on(Verb method, Handler h) {
    for (auto& [m, handler] : handlers_)
        if (m == method) {
            handler = std::move(h);
            return *this;
        }
    handlers_.emplace_back(method, std::move(h));
    return *this;
}

// HEAD falls back to the GET handler. The loop runs on after meeting GET, so a HEAD handler
// registered later still comes first.
const Handler* MethodRouter::find(Verb method) const {
    const Handler* get = nullptr;
    for (auto& [m, h] : handlers_) {
        if (m == method) return &h;
        if (m == Verb::get) get = &h;
    }
    return method == Verb::head ? get : nullptr;
}

std::string MethodRouter::allow() const {
    std::string out;
    for (Verb v : kAllowOrder) {
        // Asking find brings in the HEAD fallback: handlers for GET and POST give "GET,HEAD,POST".
        if (!find(v)) continue;
        if (!out.empty()) out += ',';
        out += to_std(boost::beast::http::to_string(v));
    }
    return out;
}

MethodRouter get(Handler h) { return MethodRouter().get(std::move(h)); }
MethodRouter post(Handler h) { return MethodRouter().post(std::move(h)); }

Router::Router() : fallback_([](Request&) { return Response(Status::not_found); }) {}

Router& Router::route(std::string_view pattern, MethodRouter methods) {
    if (!pattern.starts_with('/')) bad_pattern(pattern, "must begin with /");
    Entry e;
    std::string_view rest = pattern.substr(1);
    // The first round runs even with nothing left, so "/" becomes one empty fixed segment. "/a/"
    // becomes "a" and an empty segment, and is therefore a different route from "/a".
    for (bool first = true; first || !rest.empty(); first = false) {
        if (!first) rest.remove_prefix(1);  // the "/"
        auto seg = next_segment(rest);
        if (seg.starts_with('*')) {
            if (!rest.empty()) bad_pattern(pattern, "catch-all must be the last segment");
            e.segments.push_back({SegKind::Tail, std::string(seg.substr(1))});
        } else if (seg.starts_with(':')) {
            e.segments.push_back({SegKind::Param, std::string(seg.substr(1))});
        } else {
            e.segments.push_back({SegKind::Fixed, std::string(seg)});
        }
    }
    // Same pattern again: merge the methods into the existing route.
    for (auto& old : entries_) {
        // Parameter names are compared too, so "/u/:id" and "/u/:name" stay two entries.
        if (old.nested || old.segments.size() != e.segments.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.segments.size() && same; ++i)
            same = old.segments[i].kind == e.segments[i].kind && old.segments[i].text == e.segments[i].text;
        if (same) {
            for (auto& [m, h] : methods.handlers_) old.methods.on(m, std::move(h));
            return *this;
        }
    }
    e.methods = std::move(methods);
    entries_.push_back(std::move(e));
    return *this;
}

// Trailing slashes are dropped, so "/api/" and "/api" nest alike and "/" becomes an empty prefix
// that matches every path. Prefix segments are always fixed text: a ":" in them has no special
// meaning.
Router& Router::add_nested(std::string_view prefix, Handler service) {
    while (prefix.ends_with('/')) prefix.remove_suffix(1);
    if (!prefix.empty() && !prefix.starts_with('/')) bad_pattern(prefix, "nesting prefix must begin with /");
    Entry e;
    e.nested = true;
    std::string_view rest = prefix;
    while (!rest.empty()) {
        rest.remove_prefix(1);
        e.segments.push_back({SegKind::Fixed, std::string(next_segment(rest))});
    }
    e.service = std::move(service);
    entries_.push_back(std::move(e));
    return *this;
}

// Once the prefix has won, the inner router's answer is final, its fallback included; the outer
// router does not try another entry.
Router& Router::nest(std::string_view prefix, Router inner) {
    return add_nested(prefix, std::move(inner).into_handler());
}

Router& Router::nest_service(std::string_view prefix, Handler service) {
    return add_nested(prefix, std::move(service));
}

Router& Router::fallback(Handler h) {
    fallback_ = std::move(h);
    return *this;
}

// Routes added after this call are not wrapped, nor is the fallback. A later layer goes around the
// earlier ones and so runs first.
Router& Router::route_layer(Middleware mw) {
    auto shared = std::make_shared<const Middleware>(std::move(mw));
    auto wrap = [&shared](Handler& h) {
        h = [mw = shared, inner = std::move(h)](Request& req) { return (*mw)(req, inner); };
    };
    for (auto& e : entries_) {
        if (e.nested) {
            wrap(e.service);
        } else {
            for (auto& [m, h] : e.methods.handlers_) wrap(h);
            // Kept with the entry so that handle can put its 405 answer through the same
            // middleware.
            e.layers.push_back(shared);
        }
    }
    return *this;
}

Handler Router::into_handler() && {
    auto shared = std::make_shared<const Router>(std::move(*this));
    return [shared](Request& req) { return shared->handle(req); };
}

Response Router::handle(Request& req) const {
    // Find the most specific entry: compare the kinds of the matched segments in order;
    // a shorter key that is a prefix of a longer one wins (an exact route over a nest).
    // Keys are kept in place for routes of usual depth; the parameters are decoded for
    // the winner only.
    using Key = boost::container::small_vector<int, 16>;
    const std::string_view path = req.path();  // begins with "/"
    // Returns whether the entry fits the whole path, with one kind in the key for each matched
    // segment. After a false result the key may be half filled and must not be used. Without
    // params nothing is decoded.
    auto match = [path](const Entry& e, Key& key, size_t& prefix_len, RouteParams* params) {
        key.clear();
        std::string_view rest = path;
        if (e.nested) {
            for (auto& seg : e.segments) {
                if (!rest.starts_with('/')) return false;
                rest.remove_prefix(1);
                if (next_segment(rest) != seg.text) return false;
                key.push_back(int(SegKind::Fixed));
            }
            // After the prefix: nothing, or "/" and anything.
            if (!(rest.empty() || rest.starts_with('/'))) return false;
            // For the prefix "/api" and the path "/api/v1/x" the rest is "/v1/x", so the length is
            // 9 - 5 = 4.
            prefix_len = path.size() - rest.size();
            key.push_back(int(SegKind::Tail));
            return true;
        }
        for (auto& seg : e.segments) {
            if (!rest.starts_with('/')) return false;
            rest.remove_prefix(1);
            if (seg.kind == SegKind::Tail) {
                if (rest.empty()) return false;
                if (params) params->emplace_back(seg.text, percent_decode(rest));
                rest = {};
            } else {
                auto text = next_segment(rest);
                if (seg.kind == SegKind::Fixed) {
                    if (text != seg.text) return false;
                } else {
                    if (text.empty()) return false;
                    // Decoded only after the split, so "a%2Fb" stays one segment and gives the
                    // parameter "a/b".
                    if (params) params->emplace_back(seg.text, percent_decode(text));
                }
            }
            key.push_back(int(seg.kind));
        }
        // Text left over means the path is longer than the pattern: "/a" matches neither "/a/b"
        // nor "/a/".
        return rest.empty();
    };

    const Entry* best = nullptr;
    Key best_key, key;
    size_t best_prefix_len = 0, prefix_len = 0;
    for (auto& e : entries_) {
        if (!match(e, key, prefix_len, nullptr)) continue;
        // Keys compare by the numeric values of SegKind, so reordering that enum changes which
        // route wins. On equal keys the entry registered first stays.
        if (!best || key < best_key) {
            best = &e;
            best_key.swap(key);
            best_prefix_len = prefix_len;
        }
    }

    if (!best) return fallback_(req);

    if (best->nested) {
        std::string_view saved = req.path_;
        std::string_view inner = path.substr(best_prefix_len);
        // The inner router needs a path that begins with "/", so a request for exactly the prefix
        // is passed on as "/".
        req.path_ = inner.empty() ? std::string_view("/") : inner;
        Response res = best->service(req);
        // Put back so that middleware around this router sees its own path again after the call.
        req.path_ = saved;
        return res;
    }

    const Handler* h = best->methods.find(req.method());
    if (!h) {
        Handler not_allowed = [allow = best->methods.allow()](Request&) {
            Response res(Status::method_not_allowed);
            res.set_header(Field::allow, allow);
            return res;
        };
        // Wrapped in the order the layers were added, which leaves the newest outermost, as it is
        // on the real handlers.
        for (const auto& mw : best->layers)
            not_allowed = [mw, inner = std::move(not_allowed)](Request& r) { return (*mw)(r, inner); };
        return not_allowed(req);
    }
    req.params_.clear();
    // The entry has matched already, so this second pass serves only to decode and store the
    // parameters.
    match(*best, key, prefix_len, &req.params_);
    return (*h)(req);
}

}  // namespace http
