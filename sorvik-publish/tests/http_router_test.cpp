// Router matching, nesting, fallbacks, 405/HEAD, middleware scope, the language value and extractors.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sorvik-publish/src/http/router.hpp"

namespace {

using http::Request;
using http::Response;
using http::Router;
using http::Status;
using http::Verb;

// A handler that answers "<tag> <path as seen> <params>".
http::Handler tagged(std::string tag) {
    // The tag is captured by value because the handler outlives this call. Parameters appear in
    // the body only when the matched route captured them, so the text shows which route won and
    // what it saw.
    return [tag](Request& req) {
        std::string body = tag + " " + std::string(req.path());
        if (auto f = req.param("file")) body += " file=" + std::string(*f);
        if (auto id = req.param("id")) body += " id=" + std::string(*id);
        return Response::text(Status::ok, body);
    };
}

struct Answer {
    unsigned status;
    std::string body;
    std::string allow;
};

// Runs one request through the router without a server. The texts are copied into the Answer
// because `res` is gone when the function returns. An empty `allow` stands for a missing header.
Answer call(const Router& r, Verb method, std::string_view target) {
    Request req(method, target);
    Response res = r.handle(req);
    return {unsigned(res.status()), std::string(res.body_text()), std::string(res.header(http::Field::allow).value_or(""))};
}

// Builds two routers with fallbacks of different names, so a test can tell which one gave up on a
// path. With base "" the inner router shares the root with the fixed routes; with "/blog" it sits
// under its own prefix.
Router preview_like(std::string_view base) {
    Router pages;
    pages.route("/*file", http::get(tagged("page")));
    pages.fallback(tagged("pages-fallback"));
    Router app;
    // With base "/blog" this becomes "/blog/assets", which lies inside the prefix nested below.
    // The more specific prefix has to win over the inner catch-all.
    app.nest_service(std::string(base) + "/assets", tagged("assets"));
    app.route("/state/ping", http::get(tagged("ping")));
    app.route("/items/:id", http::get(tagged("item")));
    app.fallback(tagged("app-fallback"));
    // Nested last, yet its catch-all must not hide the routes added earlier, nor may its fallback
    // answer for paths outside the base.
    app.nest(base, std::move(pages));
    return app;
}

struct Case {
    std::string base;
    Verb method;
    std::string target;
    unsigned status;
    std::string body;
};

TEST(HttpRouter, MatchesMostSpecificRouteAndFallsBackPerRouter) {
    // Prefixes match whole segments only, so "/assetsx" is a page and "/blogx" is outside "/blog".
    // ":id" needs at least one character, which sends "/items/" on to the catch-all. Parameters
    // are percent-decoded while path() stays as sent: "/items/a%20b" gives id "a b". A trailing
    // slash matters, so "/state/ping/" does not match "/state/ping".
    const std::vector<Case> cases = {
        // Fixed routes and nested prefixes beat the catch-all, also at the root.
        {"", Verb::get, "/state/ping", 200, "ping /state/ping"},
        {"", Verb::get, "/assets/x.css", 200, "assets /x.css"},
        {"", Verb::get, "/assets", 200, "assets /"},
        {"", Verb::get, "/assets/", 200, "assets /"},
        {"", Verb::get, "/assetsx", 200, "page /assetsx file=assetsx"},
        {"", Verb::get, "/a/b.html?x=1", 200, "page /a/b.html file=a/b.html"},
        {"", Verb::get, "/items/7", 200, "item /items/7 id=7"},
        {"", Verb::get, "/items/a%20b", 200, "item /items/a%20b id=a b"},
        {"", Verb::get, "/items/", 200, "page /items/ file=items/"},
        // The catch-all needs one character: "/" goes to the inner router's fallback.
        {"", Verb::get, "/", 200, "pages-fallback /"},
        {"", Verb::post, "/", 200, "pages-fallback /"},
        // Under a prefix: the prefix itself and "prefix/" reach the inner fallback.
        {"/blog", Verb::get, "/blog", 200, "pages-fallback /"},
        {"/blog", Verb::get, "/blog/", 200, "pages-fallback /"},
        {"/blog", Verb::post, "/blog/", 200, "pages-fallback /"},
        {"/blog", Verb::get, "/blog/a.html", 200, "page /a.html file=a.html"},
        {"/blog", Verb::get, "/blog/assets/x.css", 200, "assets /x.css"},
        {"/blog", Verb::get, "/blogx", 200, "app-fallback /blogx"},
        {"/blog", Verb::get, "/other", 200, "app-fallback /other"},
        {"/blog", Verb::get, "/state/ping/", 200, "app-fallback /state/ping/"},
        // A path with a route but not that method: 405; HEAD rides on GET.
        {"/blog", Verb::post, "/blog/a.html", 405, ""},
        {"", Verb::post, "/state/ping", 405, ""},
        {"", Verb::head, "/state/ping", 200, "ping /state/ping"},
    };
    for (const auto& c : cases) {
        Router r = preview_like(c.base);
        Answer a = call(r, c.method, c.target);
        EXPECT_EQ(a.status, c.status) << c.base << " " << c.target;
        EXPECT_EQ(a.body, c.body) << c.base << " " << c.target;
        // The routes register GET alone; HEAD appears in Allow because a GET route serves it too.
        if (c.status == 405) EXPECT_EQ(a.allow, "GET,HEAD") << c.target;
    }
}

TEST(HttpRouter, NestedServiceSeesStrippedPathQueryAndOriginalTarget) {
    Router r;
    // The slash at the end of the prefix makes no difference: "/blog" without it reaches the
    // service as well.
    r.nest_service("/blog/", [](Request& req) {
        return Response::text(Status::ok, req.uri() + "|" + std::string(req.original_path()));
    });
    // The service sees a rewritten URI with the prefix cut off and the query kept, while
    // original_path() still gives the full path, without the query.
    EXPECT_EQ(call(r, Verb::get, "/blog/x/y?a=1&b").body, "/x/y?a=1&b|/blog/x/y");
    // Cutting "/blog" off "/blog" would leave nothing, so the path becomes "/" and the query
    // follows it: "/?q".
    EXPECT_EQ(call(r, Verb::get, "/blog?q").body, "/?q|/blog");
    // The default fallback: 404, empty body.
    auto miss = call(r, Verb::get, "/nope");
    EXPECT_EQ(miss.status, 404u);
    EXPECT_EQ(miss.body, "");
}

TEST(HttpRouter, AllowListsEveryMethodOfTheRoute) {
    Router r;
    r.route("/x", http::get(tagged("g")).post(tagged("p")));
    // A second route() call for the same path adds its methods to the first and does not replace
    // them, so GET and POST from the line above must still be listed.
    r.route("/x", http::MethodRouter().del(tagged("d")));  // merged into the same route
    // PUT has no handler here, which is what brings out the Allow header with all registered
    // methods plus HEAD.
    EXPECT_EQ(call(r, Verb::put, "/x").allow, "GET,HEAD,POST,DELETE");
    EXPECT_EQ(call(r, Verb::delete_, "/x").body, "d /x");
    EXPECT_EQ(call(r, Verb::head, "/x").status, 200u);
}

TEST(HttpRouter, RouteLayerWrapsEarlierRoutesOnly) {
    // Calls the rest of the chain first and marks the response on the way out, so the header shows
    // that an answer passed through the layer.
    http::Middleware mark = [](Request& req, const http::Handler& next) {
        Response res = next(req);
        res.set_header("x-layer", "1");
        return res;
    };
    Router inner;
    inner.route("/*file", http::get(tagged("page")));
    inner.fallback(tagged("inner-fallback"));
    Router r;
    r.route("/before", http::get(tagged("b")));
    r.fallback(tagged("fallback"));
    r.nest("/p", std::move(inner));
    // The position of this call matters: it wraps the routes and nested routers added so far.
    // Moving it below "/after" would change the results checked here.
    r.route_layer(mark);
    r.route("/after", http::get(tagged("a")));

    // Looks for the mark and ignores the status, so it also works for answers that come from a
    // fallback.
    auto layered = [&](std::string_view target) {
        Request req(Verb::get, target);
        return r.handle(req).header("x-layer").has_value();
    };
    EXPECT_TRUE(layered("/before"));
    // A method the route lacks: the 405 answer passes through the layer as well.
    Request post(Verb::post, "/before");
    Response not_allowed = r.handle(post);
    EXPECT_EQ(unsigned(not_allowed.status()), 405u);
    EXPECT_EQ(not_allowed.header("x-layer"), "1");
    EXPECT_EQ(not_allowed.header(http::Field::allow), "GET,HEAD");
    Request post_after(Verb::post, "/after");
    // The 405 of a route added after the layer is not marked either; it belongs to its route just
    // as the GET answer does.
    EXPECT_FALSE(r.handle(post_after).header("x-layer").has_value());
    EXPECT_TRUE(layered("/p/x"));
    EXPECT_TRUE(layered("/p"));  // the nested router's own fallback is inside the layer
    EXPECT_FALSE(layered("/after"));
    // This fallback was set before route_layer() and is still left out, so being earlier matters
    // for routes but not for the router's own fallback.
    EXPECT_FALSE(layered("/zzz"));  // the router's fallback is not
}

TEST(HttpRouter, MiddlewarePassesLanguageToHandlers) {
    Router r;
    // Reads the language from the request, with "none" showing that no middleware set it.
    r.route("/p", http::get([](Request& req) { return Response::text(Status::ok, req.lang().value_or("none")); }));
    r.route_layer([](Request& req, const http::Handler& next) {
        // Set before next() runs, because the handler reads the value from the same request
        // object.
        req.set_lang("fr");
        req.set_lang("de");  // replaces
        return next(req);
    });
    EXPECT_EQ(call(r, Verb::get, "/p").body, "de");
}

TEST(HttpRouter, CapturedStateReachesHandlersOfNestedRouters) {
    auto state = std::make_shared<const std::string>("shared");
    Router inner;
    // The lambda holds its own shared_ptr, so the text lives as long as the handler, also after
    // the inner router has been moved into the outer one.
    inner.route("/*file", http::get([state](Request&) { return Response::text(Status::ok, *state); }));
    Router r;
    r.nest("/in", std::move(inner));
    EXPECT_EQ(call(r, Verb::get, "/in/x").body, "shared");
}

TEST(HttpRouter, ThrowingHandlerAnswersInternalServerError) {
    Request req(Verb::get, "/p");
    // The return type is written out because a lambda that only throws would deduce void and not
    // fit a handler that returns a Response.
    http::Handler throws = [](Request&) -> Response { throw std::runtime_error("boom"); };
    Response failed = http::call_handler(throws, req);
    EXPECT_EQ(failed.status(), Status::internal_server_error);
    // The client gets a fixed text; "boom" from the exception must not appear in the answer.
    EXPECT_EQ(failed.body_text(), "Internal Server Error");
    Response fine = http::call_handler(tagged("ok"), req);
    EXPECT_EQ(fine.status(), Status::ok);
    EXPECT_EQ(fine.body_text(), "ok /p");
}

TEST(HttpRequest, QueryAndCookieExtraction) {
    // Covers one rule per part: %2D decodes to "-", "+" becomes a space in names and values,
    // "flag" without "=" has an empty value, and the empty part between "&&" yields no pair. That
    // leaves four pairs.
    Request req(Verb::get, "/p?_lang=zh%2DCN&a+b=c+d&flag&&e=");
    auto q = http::query_pairs(req);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0], (std::pair<std::string, std::string>{"_lang", "zh-CN"}));
    EXPECT_EQ(q[1], (std::pair<std::string, std::string>{"a b", "c d"}));
    EXPECT_EQ(q[2], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(q[3], (std::pair<std::string, std::string>{"e", ""}));
    EXPECT_TRUE(http::query_pairs(Request(Verb::get, "/p")).empty());
    // Decoded bytes that are not UTF-8 become U+FFFD in names and values.
    auto lossy = http::query_pairs(Request(Verb::get, "/p?%FFk=a%C3%28b&ok=%E2%82"));
    // An invalid pair is kept and repaired, not dropped. In "a%C3%28b" the lone C3 becomes one
    // U+FFFD and "(" survives; the cut-off sequence E2 82 becomes a single U+FFFD.
    ASSERT_EQ(lossy.size(), 2u);
    EXPECT_EQ(lossy[0], (std::pair<std::string, std::string>{"\xEF\xBF\xBDk", "a\xEF\xBF\xBD(b"}));
    EXPECT_EQ(lossy[1], (std::pair<std::string, std::string>{"ok", "\xEF\xBF\xBD"}));

    http::Message msg;
    msg.method(Verb::get);
    msg.target("/");
    // insert() keeps all three Cookie fields, so the parser has to read across fields and not just
    // the first one.
    msg.insert(http::Field::cookie, "a=1; __lang=en%20GB; broken; =x");
    msg.insert(http::Field::cookie, "b=\"q\"");
    msg.insert(http::Field::cookie, "bad=%FF; %C3=x");
    Request with_cookies(std::move(msg));
    auto jar = http::parse_cookies(with_cookies);
    // Left over are a, __lang and b. "broken" has no "=", "=x" has no name, "bad" has a value that
    // is not UTF-8, and "%C3" a name that is not.
    ASSERT_EQ(jar.size(), 3u);
    EXPECT_EQ(http::cookie(with_cookies, "__lang"), "en GB");
    // The quotes around the value are removed.
    EXPECT_EQ(http::cookie(with_cookies, "b"), "q");
    EXPECT_EQ(http::cookie(with_cookies, "broken"), std::nullopt);
    // Names or values that do not decode to UTF-8 cannot be read.
    EXPECT_EQ(http::cookie(with_cookies, "bad"), std::nullopt);

    // The first readable cookie of a name, whether the name is encoded or not.
    http::Message twice;
    twice.method(Verb::get);
    twice.target("/");
    // "%64" decodes to "d", so this holds three cookies of one name. The first has an unreadable
    // value and is passed over, which makes "1" the first readable one.
    twice.insert(http::Field::cookie, "d=%FF; %64=1; d=2");
    Request with_twice(std::move(twice));
    EXPECT_EQ(http::cookie(with_twice, "d"), "1");
    // Duplicates are not merged: both readable cookies stay in the list, in the order they were
    // sent.
    ASSERT_EQ(http::parse_cookies(with_twice).size(), 2u);
    EXPECT_EQ(http::parse_cookies(with_twice)[0].second, "1");
}

TEST(HttpResponse, RefusesHeaderValuesWithLineBreaks) {
    Response res;
    // A line break in a value would end the field early and let the rest be read as a header of
    // its own, so the setter returns false and does not store the value.
    EXPECT_FALSE(res.set_header("x-a", "one\r\nSet-Cookie: evil=1"));
    EXPECT_FALSE(res.set_header(http::Field::location, "/a\nb"));
    // The length is given explicitly because a plain literal would end at the zero byte and the
    // test would pass just "a".
    EXPECT_FALSE(res.add_header("x-a", std::string_view("a\0b", 3)));
    EXPECT_FALSE(res.set_header("x-a\r\nx-b", "v"));
    // A header name must be a token, and neither ":" nor a space is allowed in one.
    EXPECT_FALSE(res.set_header("x-a: b", "v"));
    // Each refused byte on its own, anywhere in the text.
    using namespace std::string_view_literals;
    // The sv literals keep the zero byte that a const char* would stop at. The bad byte moves from
    // the first to the last position so that a check of one end alone would fail.
    for (auto bad : {"\rab"sv, "a\rb"sv, "ab\n"sv, "a\0b"sv})
        EXPECT_FALSE(res.set_header("x-a", bad)) << bad;
    // Names have stricter rules than values: the empty text, space and tab are refused here as
    // well.
    for (auto bad : {""sv, "a b"sv, "a\tb"sv, ":ab"sv, "a\rb"sv, "ab\n"sv, "a\0b"sv})
        EXPECT_FALSE(res.add_header(bad, "v")) << bad;
    // A refused call must leave nothing behind, not even an empty or shortened field.
    EXPECT_TRUE(res.headers().begin() == res.headers().end());
    // redirect() can fail for the same reason, so it returns an optional that callers have to
    // check before use.
    EXPECT_FALSE(Response::redirect("/x\r\n").has_value());
    // The earlier refusals do not spoil the response; a good value is still accepted afterwards.
    EXPECT_TRUE(res.set_header("x-a", "fine"));
    EXPECT_EQ(res.header("x-a"), "fine");
}

}  // namespace
