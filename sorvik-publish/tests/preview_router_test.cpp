// The preview server's router in process: state routes, the pages fallback's redirects,
// the "Not Found" fallback outside the prefix, the assets route and the language layer
// (query, cookie, the cookie written back, the duplicate refusal). The page handler is a
// stand-in that shows the language context it was handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sorvik-publish/src/preview/build_info.hpp"
#include "sorvik-publish/src/preview/init_serve_args.hpp"
#include "sorvik-publish/src/preview/lang_middleware.hpp"
#include "sorvik-publish/src/preview/preview_router.hpp"
#include "template-engine/src/context.hpp"

namespace {

namespace fs = std::filesystem;
using http::Verb;

// The parts of a response the tests compare, copied out by call() so they outlive the request and
// response objects. The optional fields keep an absent header (nullopt) apart from one that is
// present but empty, which the redirect and cookie checks rely on.
struct Answer {
    unsigned status = 0;
    std::string body;
    std::optional<std::string> location;
    std::optional<std::string> cookie;
    std::optional<std::string> type;
};

// Answers "page <file> lang=<__lang or ->".
http::Response fake_page(http::Request& req, const render::AppState&) {
    // A request routed here without a file parameter would show up as "?" in the body.
    std::string body = "page " + std::string(req.param("file").value_or("?"));
    // "-" means no language was set, while an empty language prints nothing after the equals sign,
    // so "?_lang=" ends in "lang=" and not "lang=-".
    body += " lang=" + req.lang().value_or("-");
    return http::Response::text(http::Status::ok, body);
}

// Each test gets its own temporary tree, builds a router over it with router(), then passes
// requests straight to handle() through call(), with no socket or server process.
class PreviewRouter : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array, not a pointer
        // to a literal.
        char tmpl[] = "/tmp/sorvik_router_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // The blog directory under dist matches the prefix most tests use; theme/dev below matches
        // the theme name set in router().
        fs::create_directories(dir_ / "dist/blog/assets");
        fs::create_directories(dir_ / "theme/dev/assets");
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a request can read it.
        std::ofstream(dir_ / "dist/blog/assets/app.css") << "body{}";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Takes the prefix in raw form: "/blog/" and "blog" both end up serving /blog, and "" serves
    // pages from the root.
    http::Router router(std::string base) {
        config::ServeArgs args;
        args.work_dir = dir_.string();
        args.dist_dir = (dir_ / "dist").string();
        args.theme = "dev";
        args.base_prefix = std::move(base);
        // Has to run before the state is built, because make_shared copies args and later changes
        // to the local would not reach the router.
        preview::init_serve_args(args);
        auto state = std::make_shared<const render::AppState>(
            render::AppState{std::make_shared<const config::ServeArgs>(args)});
        return preview::preview_router(state, fake_page);
    }

    static Answer call(const http::Router& r, Verb method, std::string_view target,
                       std::optional<std::string> cookie = std::nullopt) {
        // Beast writes the HTTP version as major times ten plus minor, so 11 is HTTP/1.1.
        http::Message msg{method, boost::beast::string_view(target.data(), target.size()), 11};
        // nullopt sends no Cookie header at all. The header must be set here, since msg is moved
        // into the request next.
        if (cookie) msg.set(boost::beast::http::field::cookie, *cookie);
        http::Request req(std::move(msg));
        http::Response res = r.handle(req);
        auto opt = [&](http::Field f) -> std::optional<std::string> {
            if (auto v = res.header(f)) return std::string(*v);
            return std::nullopt;
        };
        return {unsigned(res.status()), std::string(res.body_text()), opt(http::Field::location),
                opt(http::Field::set_cookie), opt(http::Field::content_type)};
    }

    fs::path dir_;
};

TEST_F(PreviewRouter, RoutesWithBasePrefix) {
    auto r = router("/blog/");
    struct Case {
        Verb method;
        std::string target;
        unsigned status;
        std::string body;
        std::optional<std::string> location;
    };
    // Redirects drop the query and ignore the method: POST /blog/ gets 307, while POST on a page
    // gets 405. /blogx shows that the prefix must match a whole path segment, and the state routes
    // sit outside it.
    const std::vector<Case> cases = {
        {Verb::get, "/blog", 307, "", "/blog/index.html"},
        {Verb::get, "/blog/", 307, "", "/blog/index.html"},
        {Verb::get, "/blog/?x=1", 307, "", "/blog/index.html"},
        {Verb::post, "/blog/", 307, "", "/blog/index.html"},
        {Verb::get, "/blog/a.html", 200, "page a.html lang=-", std::nullopt},
        {Verb::get, "/blog/docs/", 200, "page docs/ lang=-", std::nullopt},
        {Verb::post, "/blog/a.html", 405, "", std::nullopt},
        {Verb::get, "/other", 404, "Not Found", std::nullopt},
        {Verb::get, "/", 404, "Not Found", std::nullopt},
        {Verb::get, "/blogx/a.html", 404, "Not Found", std::nullopt},
        {Verb::get, "/state/ping", 200, "PONG", std::nullopt},
        {Verb::get, "/state/version", 200, "0.10.4", std::nullopt},
        {Verb::get, "/state/build-info", 200, preview::build_info_text(), std::nullopt},
        {Verb::get, "/blog/assets/app.css", 200, "", std::nullopt},
        {Verb::get, "/blog/assets/missing.css", 404, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto a = call(r, c.method, c.target);
        EXPECT_EQ(a.status, c.status) << c.target;
        // The served stylesheet is left out because its row holds an empty body while the file
        // does not; the 404 row for missing.css is still compared.
        if (c.status != 200 || !c.target.starts_with("/blog/assets")) EXPECT_EQ(a.body, c.body) << c.target;
        EXPECT_EQ(a.location, c.location) << c.target;
    }
    EXPECT_EQ(call(r, Verb::get, "/blog/assets/app.css").type, "text/css");
    EXPECT_EQ(call(r, Verb::get, "/state/ping").type, "text/plain; charset=utf-8");
    // The redirect has neither body nor type.
    EXPECT_EQ(call(r, Verb::get, "/blog").type, std::nullopt);
}

TEST_F(PreviewRouter, RoutesWithEmptyPrefix) {
    auto r = router("");
    EXPECT_EQ(call(r, Verb::get, "/").location, "/index.html");
    EXPECT_EQ(call(r, Verb::get, "/").status, 307u);
    EXPECT_EQ(call(r, Verb::get, "/state/ping").body, "PONG");
    // An unknown path under /state falls through to the pages, with the whole path as the file
    // name.
    EXPECT_EQ(call(r, Verb::get, "/state/other").body, "page state/other lang=-");
    EXPECT_EQ(call(r, Verb::get, "/index.html").body, "page index.html lang=-");
    // The assets directory of an empty prefix is dist/assets, which holds nothing here.
    EXPECT_EQ(call(r, Verb::get, "/assets/app.css").status, 404u);
}

TEST_F(PreviewRouter, LanguageFromQueryAndCookie) {
    auto r = router("blog");
    // Expected cookies are compared as whole strings, so Max-Age must be their one attribute.
    const std::string kept = "; Max-Age=9223372036854775807";
    struct Case {
        std::string target;
        std::optional<std::string> cookie;
        std::string body;
        std::optional<std::string> set_cookie;
    };
    // The query's _lang wins over the cookie, and __lang counts only as a cookie name. A cookie is
    // written back only when the query gives a value that differs from the cookie's. For example,
    // "a+b" decodes to "a b" for the page and goes out as "a%20b". An unreadable __lang cookie is
    // skipped in favour of a later readable one.
    const std::vector<Case> cases = {
        {"/blog/a.html?_lang=en", std::nullopt, "page a.html lang=en", "__lang=en" + kept},
        {"/blog/a.html", "__lang=zh", "page a.html lang=zh", std::nullopt},
        {"/blog/a.html?_lang=en", "__lang=en", "page a.html lang=en", std::nullopt},
        {"/blog/a.html?_lang=en", "a=1; __lang=zh", "page a.html lang=en", "__lang=en" + kept},
        {"/blog/a.html?__lang=en", "__lang=zh", "page a.html lang=zh", std::nullopt},
        {"/blog/a.html?__lang=en", std::nullopt, "page a.html lang=-", std::nullopt},
        {"/blog/a.html?_lang=", std::nullopt, "page a.html lang=", "__lang=" + kept},
        {"/blog/a.html?_lang=", "__lang=", "page a.html lang=", std::nullopt},
        {"/blog/a.html?_lang=zh%2DHans", std::nullopt, "page a.html lang=zh-Hans", "__lang=zh-Hans" + kept},
        {"/blog/a.html?_lang=a+b", std::nullopt, "page a.html lang=a b", "__lang=a%20b" + kept},
        {"/blog/a.html?_lang=%C3%A9", std::nullopt, "page a.html lang=\xC3\xA9", "__lang=%C3%A9" + kept},
        // Line breaks never reach the header.
        {"/blog/a.html?_lang=x%0D%0ASet-Cookie:%20y=1", std::nullopt, "page a.html lang=x\r\nSet-Cookie: y=1",
         "__lang=x%0D%0ASet-Cookie%3A%20y%3D1" + kept},
        {"/blog/a.html", std::nullopt, "page a.html lang=-", std::nullopt},
        // Bytes that are not UTF-8: the query value reads as U+FFFD, the cookie is unreadable.
        {"/blog/a.html?_lang=%FF", std::nullopt, "page a.html lang=\xEF\xBF\xBD", "__lang=%EF%BF%BD" + kept},
        {"/blog/a.html", "__lang=%FF", "page a.html lang=-", std::nullopt},
        {"/blog/a.html", "__lang=%FF; __lang=zh", "page a.html lang=zh", std::nullopt},
    };
    for (const auto& c : cases) {
        auto a = call(r, Verb::get, c.target, c.cookie);
        EXPECT_EQ(a.status, 200u) << c.target;
        EXPECT_EQ(a.body, c.body) << c.target;
        EXPECT_EQ(a.cookie, c.set_cookie) << c.target;
    }
}

TEST_F(PreviewRouter, LanguageLayerScope) {
    auto r = router("blog");
    // Around the state routes, the assets and the pages fallback; not outside the prefix.
    EXPECT_EQ(call(r, Verb::get, "/state/ping?_lang=en").cookie, "__lang=en; Max-Age=9223372036854775807");
    // The redirect carries the cookie too, so the choice survives the hop to index.html, whose
    // Location has lost the query.
    EXPECT_EQ(call(r, Verb::get, "/blog/?_lang=en").cookie, "__lang=en; Max-Age=9223372036854775807");
    EXPECT_EQ(call(r, Verb::get, "/blog/assets/app.css?_lang=en").cookie,
              "__lang=en; Max-Age=9223372036854775807");
    // Also around their 405 answers: the state route and the page route.
    auto post_ping = call(r, Verb::post, "/state/ping?_lang=en");
    EXPECT_EQ(post_ping.status, 405u);
    EXPECT_EQ(post_ping.cookie, "__lang=en; Max-Age=9223372036854775807");
    EXPECT_EQ(call(r, Verb::post, "/blog/a.html?_lang=en").cookie, "__lang=en; Max-Age=9223372036854775807");
    // The duplicate refusal comes before the method check: this POST would otherwise be answered
    // 405, as above.
    EXPECT_EQ(call(r, Verb::post, "/state/ping?_lang=a&_lang=b").status, 400u);
    auto outside = call(r, Verb::get, "/other?_lang=en");
    EXPECT_EQ(outside.status, 404u);
    EXPECT_EQ(outside.cookie, std::nullopt);

    auto dup = call(r, Verb::get, "/blog/a.html?_lang=en&_lang=zh");
    EXPECT_EQ(dup.status, 400u);
    EXPECT_EQ(dup.body, "Failed to deserialize query string: duplicate field `_lang`");
    // A refused request stores neither of the two values.
    EXPECT_EQ(dup.cookie, std::nullopt);
    EXPECT_EQ(dup.type, "text/plain; charset=utf-8");
}

TEST(LangCookie, EncodesSeparatorsAndControls) {
    // These punctuation marks pass through unchanged; the parentheses in the next check do not.
    EXPECT_EQ(preview::encode_cookie_component("en-US_x.y~!*'"), "en-US_x.y~!*'");
    EXPECT_EQ(preview::encode_cookie_component("a b\"#%(),/:;<=>?@[\\]^`{|}\x7f"),
              "a%20b%22%23%25%28%29%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7F");
    // The explicit length is needed because the literal starts with a NUL, which would otherwise
    // give an empty string.
    EXPECT_EQ(preview::encode_cookie_component(std::string("\0\t\r\n", 4)), "%00%09%0D%0A");
}

TEST(BuildInfo, DateOfTheBuildTime) {
    struct Case {
        std::string text;
        std::string date;
    };
    // Input is whole seconds since 1970 with an optional sign: 1766300000 / 86400 is 20443 full
    // days, which is 2025-12-21, and -86400 is the day before the epoch. Trailing characters,
    // fractions and values too large for 64 bits give "unknown", and so does the largest signed
    // 64-bit value, although it parses.
    const std::vector<Case> cases = {
        {"0", "1970-01-01"},       {"1766300000", "2025-12-21"}, {"-86400", "1969-12-31"},
        {"+86400", "1970-01-02"},  {"", "unknown"},              {"12x", "unknown"},
        {"1.5", "unknown"},        {"99999999999999999999", "unknown"},
        {"9223372036854775807", "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(preview::build_date(c.text), c.date) << c.text;
    auto info = preview::build_info_text();
    // The router test compares /state/build-info with build_info_text() itself, so the wording and
    // order of the text are pinned only here.
    EXPECT_TRUE(info.starts_with("version: 0.10.4\ncommit-hash: ")) << info;
    EXPECT_NE(info.find("\nbuild-date: "), std::string::npos);
    EXPECT_FALSE(info.ends_with("\n"));
    EXPECT_EQ(preview::commit_hash().size(), 40u);
}

}  // namespace
