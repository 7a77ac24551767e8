#pragma once
// Path router: routes with fixed segments, ":name" parameters and a "*name" catch-all,
// routers and services nested under a prefix, a fallback per router, middleware around
// the routes registered so far. Handlers capture whatever state they need.
//
// Matching picks the most specific route for the path, whatever the order of
// registration: segment by segment a fixed segment beats a parameter, which beats a
// catch-all or a nesting prefix's tail; ties go to the route registered first. A path
// that a route matches but whose method it lacks is answered 405 with an Allow header;
// GET routes answer HEAD too. Paths are matched as received (percent-encoded);
// parameters are decoded.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sorvik-publish/src/http/request.hpp"
#include "sorvik-publish/src/http/response.hpp"

namespace http {

using Handler = std::function<Response(Request&)>;
// Runs `handler` on `req`. A throwing handler is a defect: the answer is a 500 and the
// connection that serves it lives on.
Response call_handler(const Handler& handler, Request& req);
// A middleware answers through `next` (or not at all) and may amend the answer.
using Middleware = std::function<Response(Request&, const Handler& next)>;

// The handlers of one route by method.
class MethodRouter {
public:
    MethodRouter& on(Verb method, Handler h);
    MethodRouter& get(Handler h) { return on(Verb::get, std::move(h)); }
    MethodRouter& post(Handler h) { return on(Verb::post, std::move(h)); }
    MethodRouter& put(Handler h) { return on(Verb::put, std::move(h)); }
    MethodRouter& del(Handler h) { return on(Verb::delete_, std::move(h)); }

private:
    friend class Router;
    const Handler* find(Verb method) const;
    std::string allow() const;
    std::vector<std::pair<Verb, Handler>> handlers_;
};

MethodRouter get(Handler h);
MethodRouter post(Handler h);

class Router {
public:
    Router();

    // A route pattern begins with "/"; "*name" must be its last segment and matches one
    // or more characters (slashes included).
    Router& route(std::string_view pattern, MethodRouter methods);
    // `inner` answers the prefix itself, the prefix followed by "/", and every path below
    // "prefix/", seeing the path with the prefix removed ("/" when nothing is left); the
    // query stays. An empty prefix or "/" nests at the root. The inner router keeps its
    // own fallback.
    Router& nest(std::string_view prefix, Router inner);
    // As nest, for a handler that answers every method itself.
    Router& nest_service(std::string_view prefix, Handler service);
    // Answers what no route matches (default: 404 with an empty body).
    Router& fallback(Handler h);
    // Wraps every route and nested router registered so far, a route's 405 answer
    // included; not the fallback, and not routes added later.
    Router& route_layer(Middleware mw);

    Response handle(Request& req) const;
    // The router as a handler (shares the router; cheap to copy).
    Handler into_handler() &&;

private:
    enum class SegKind { Fixed = 0, Param = 1, Tail = 2 };
    struct Segment {
        SegKind kind;
        std::string text;  // fixed text or parameter name
    };
    struct Entry {
        std::vector<Segment> segments;
        bool nested = false;  // segments are a prefix; the handler answers below it
        MethodRouter methods;  // routes
        Handler service;       // nested routers and services
        // Layers over a route, innermost first: its 405 answer passes through them too.
        std::vector<std::shared_ptr<const Middleware>> layers;
    };

    Router& add_nested(std::string_view prefix, Handler service);

    std::vector<Entry> entries_;
    Handler fallback_;
};

}  // namespace http
