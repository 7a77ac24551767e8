// `sorvik-publish serve` as a real process on a free loopback port against the fixture
// workspace tests/fixtures/preview: pages through their templates with the page
// context, template choice, redirects, state routes, error pages, the language cookie,
// asset tags with the base and CDN prefixes, and the start-up exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sorvik-publish/tests/e2e_program.hpp"
#include "sorvik-publish/tests/h2_curl_client.hpp"

namespace {

namespace fs = std::filesystem;
using bh = boost::beast::http::verb;

const fs::path kWorkspace = fs::path(SORVIK_TEST_DATA) / "fixtures" / "preview";
// What follows the value in each language cookie the server sets; the tests compare the header as
// a whole.
const std::string kCookieTail = "; Max-Age=9223372036854775807";

std::string port_addr(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

// One server per suite, started with the extra options.
class ServeFixture {
public:
    // ASSERT cannot be used in a constructor, so the outcome of the start is only stored in ready,
    // and whoever creates the fixture has to check it before sending requests.
    ServeFixture(std::vector<std::string> extra) : port(test_http::free_port()) {
        // mkdtemp() writes the final name over the X's, so it needs a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/sorvik_preview_dist_XXXXXX";
        dist = mkdtemp(tmpl);
        std::vector<std::string> args{"serve", "--work-dir", kWorkspace.string(), "--dist-dir", dist.string(),
                                      "--listen", port_addr(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<e2e::Program>(args);
        ready = program->wait_ping(port);
    }
    // The program is destroyed by hand before its output directory is deleted. Left to the
    // language, the members would go only after this body has run, in the wrong order.
    ~ServeFixture() {
        program.reset();
        fs::remove_all(dist);
    }
    test_http::Reply get(const std::string& target) { return test_http::fetch(port, bh::get, target); }

    unsigned short port;
    fs::path dist;
    std::unique_ptr<e2e::Program> program;
    bool ready = false;
};

// The tests share one running server, so none may rely on being the first to reach it, and log
// checks see what earlier tests caused as well.
class PreviewE2E : public ::testing::Test {
protected:
    // The prefix is why page targets in this suite begin with /site. A server that did not come up
    // is kept too, so that SetUp() can report it.
    static void SetUpTestSuite() { server_ = new ServeFixture({"--theme", "t", "--base-prefix", "/site/"}); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // A fatal failure in SetUp() skips the test body, so each test reports the server's output
    // instead of running into a dead port.
    void SetUp() override { ASSERT_TRUE(server_->ready) << server_->program->output(); }
    static inline ServeFixture* server_ = nullptr;
};

// Pages echo their context into the body, and bodies are compared whole, down to the last line
// break. "+" in a query reads as a space, base is the path without its extension, and "lang=-"
// means that no language was chosen.
TEST_F(PreviewE2E, PagesRenderThroughTheirTemplates) {
    struct Case {
        std::string target;
        std::string body;
    };
    // A lone byte FF is not valid UTF-8 and is replaced by U+FFFD, which the expected bodies spell
    // as the bytes EF BF BD.
    const std::vector<Case> cases = {
        {"/site/page.html?x=1&y=a+b",
         "qs=x=1;y=a b;\ntitle=Fixture site color=blue\npath=/page.html base=/page\nlang=-\n"},
        {"/site/page.html", "qs=\ntitle=Fixture site color=blue\npath=/page.html base=/page\nlang=-\n"},
        // The language part of the name falls back to the template without it.
        {"/site/blog/post.en.html", "post path=/blog/post.en.html base=/blog/post\n"},
        {"/site/docs/", "docs index path=/docs/index.html\n"},
        // "__tpl" chooses the template; the page path stays the requested one.
        {"/site/page.html?__tpl=/chosen.html", "chosen path=/page.html mode=-\n"},
        // A configured "__tpl" and parameter win over the visitor's.
        {"/site/forced/x.html?__tpl=page.html&mode=visitor", "chosen path=/forced/x.html mode=configured\n"},
        // Query bytes that are not UTF-8 read as U+FFFD; the page still renders.
        {"/site/page.html?x=%FF",
         "qs=x=\xEF\xBF\xBD;\ntitle=Fixture site color=blue\npath=/page.html base=/page\nlang=-\n"},
        {"/site/page.html?_lang=%FF",
         "qs=_lang=\xEF\xBF\xBD;\ntitle=Fixture site color=blue\npath=/page.html base=/page\nlang=\xEF\xBF\xBD\n"},
    };
    test_http::Client c(server_->port);
    for (const auto& k : cases) {
        auto a = c.request(bh::get, k.target);
        EXPECT_EQ(a.status, 200u) << k.target;
        EXPECT_EQ(a.header("content-type"), "text/html; charset=utf-8") << k.target;
        EXPECT_EQ(a.body, k.body) << k.target;
    }
}

// The bare prefix, with or without a slash, leads to the index page, and the query is dropped on
// the way.
TEST_F(PreviewE2E, BasePrefixRedirectsAndOutsideIsNotFound) {
    for (std::string target : {"/site", "/site/", "/site/?a=1"}) {
        auto a = server_->get(target);
        EXPECT_EQ(a.status, 307u) << target;
        EXPECT_EQ(a.header("location"), "/site/index.html") << target;
        EXPECT_EQ(a.body, "") << target;
    }
    // Outside the prefix the answer is plain text rather than the theme's error page. "/sitex"
    // shows that the prefix must match a whole path segment, and the row with "_lang" that no
    // cookie is set there.
    for (std::string target : {"/other", "/", "/other?_lang=en", "/sitex/page.html"}) {
        auto a = server_->get(target);
        EXPECT_EQ(a.status, 404u) << target;
        EXPECT_EQ(a.body, "Not Found") << target;
        EXPECT_EQ(a.header("set-cookie"), std::nullopt) << target;
    }
}

TEST_F(PreviewE2E, PagesListPostsAndShowOne) {
    auto list = server_->get("/site/posts.html");
    EXPECT_EQ(list.status, 200);
    // Each post is written as title=URL with the base prefix applied; the blog index gets its
    // address from the directory pattern instead of its slug.
    EXPECT_EQ(list.body, "Hello World=/site/hello-world.html;中文 标题=/site/blog/index.html;\n");
    // The page's own post: /blog/index.html resolves through the directory pattern.
    auto one = server_->get("/site/blog/index.html");
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.body, "中文 标题 The blog index /blog/index.md\ngreeting\n");
    auto detail = server_->get("/site/detail.html");
    EXPECT_EQ(detail.status, 200);
    EXPECT_EQ(detail.body, "<p>Hello.</p>\n");
    // Navigation functions under the base prefix, and the site date in the default zone.
    auto nav = server_->get("/site/nav.html");
    EXPECT_EQ(nav.status, 200);
    // The path parameter arrives with its dot encoded as %2E. The last field is the day as two
    // digits, which depends on the zone.
    EXPECT_EQ(nav.body, "/site|page=2|blog /site/blog/index.html?path=%2Fblog%2Findex%2Emd|08\n");
}

// These routes answer at the root even though the server runs with the prefix /site.
TEST_F(PreviewE2E, StateRoutes) {
    EXPECT_EQ(server_->get("/state/version").body, "0.10.4");
    EXPECT_EQ(server_->get("/state/ping").body, "PONG");
    auto info = server_->get("/state/build-info");
    EXPECT_EQ(info.status, 200u);
    EXPECT_EQ(info.header("content-type"), "text/plain; charset=utf-8");
    // The commit hash differs between builds, so only the text before it is pinned.
    EXPECT_TRUE(info.body.starts_with("version: 0.10.4\ncommit-hash: ")) << info.body;
    auto date = info.body.find("\nbuild-date: ");
    // Must be fatal: with npos the substr() below would throw.
    ASSERT_NE(date, std::string::npos) << info.body;
    // Only the length counts, 13 characters of label plus 10 for a date, 23 in all. It also shows
    // that nothing, not even a line break, follows the date.
    EXPECT_EQ(info.body.substr(date).size(), std::string("\nbuild-date: 2026-12-21").size()) << info.body;
}

// %0a and %0d decode to real line breaks in the requested path, and the log must write them as the
// two-character forms \n and \r. Otherwise one request could produce what looks like a second log
// entry.
TEST_F(PreviewE2E, EncodedLineBreaksInAPathStayInItsLogLine) {
    server_->get("/site/x%0a2099-01-01T00:00:00Z%20ERROR%20forged%0d.html");
    auto out = server_->program->output();
    EXPECT_NE(out.find("x\\n2099-01-01T00:00:00Z ERROR forged\\r.html"), std::string::npos) << out;
    // No line of the output may begin with the date taken from the path.
    EXPECT_EQ(out.find("\n2099-01-01"), std::string::npos) << out;
    // This covers the server's whole output so far, not just the line for this request.
    EXPECT_EQ(out.find("\r"), std::string::npos) << out;
}

// Both kinds of failure go through the theme's error page, which prints the code and the message:
// a template that does not exist gives 404, one that fails while rendering gives 500.
TEST_F(PreviewE2E, MissingAndFailingTemplatesGiveTheThemedErrorPage) {
    auto missing = server_->get("/site/missing.html");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(missing.body, "ERRPAGE code=E404 msg=未找到: missing.html: template not exists: missing.html\n");

    // A page path that is not UTF-8 is looked up (and reported) with U+FFFD.
    auto not_utf8 = server_->get("/site/x%FF.html");
    EXPECT_EQ(not_utf8.status, 404u);
    EXPECT_EQ(not_utf8.body, "ERRPAGE code=E404 msg=未找到: x\xEF\xBF\xBD.html: template not exists: x\xEF\xBF\xBD.html\n");

    // "a.zh.html" has its first "." at offset 1: no fallback to a.html.
    EXPECT_EQ(server_->get("/site/a.zh.html").status, 404u);

    // This page asks for an asset group that is not defined. The start of the message and its
    // cause are checked separately, leaving the text between them open.
    auto fails = server_->get("/site/fails.html");
    EXPECT_EQ(fails.status, 500u);
    EXPECT_TRUE(fails.body.starts_with("ERRPAGE code=E500 msg=render page failed, context: ")) << fails.body;
    EXPECT_NE(fails.body.find("not found assets: nowhere"), std::string::npos) << fails.body;
}

// The cookie is sent only when the query names a language that the visitor's cookie does not
// already hold. A language that comes from the cookie alone shapes the page but is not sent back.
TEST_F(PreviewE2E, LanguageCookie) {
    auto first = server_->get("/site/page.html?_lang=en");
    EXPECT_EQ(first.status, 200u);
    EXPECT_NE(first.body.find("lang=en\n"), std::string::npos) << first.body;
    EXPECT_EQ(first.header("set-cookie"), "__lang=en" + kCookieTail);

    // Same language in the query and in the cookie, so there is nothing new to store.
    auto again = e2e::get_with(server_->port, "/site/page.html?_lang=en", {{"Cookie", "__lang=en"}});
    EXPECT_EQ(again.header("set-cookie"), std::nullopt);
    auto by_cookie = e2e::get_with(server_->port, "/site/page.html", {{"Cookie", "__lang=zh"}});
    EXPECT_NE(by_cookie.body.find("lang=zh\n"), std::string::npos) << by_cookie.body;
    EXPECT_EQ(by_cookie.header("set-cookie"), std::nullopt);

    // A repeated parameter is refused before any page is rendered or cookie set.
    auto twice = server_->get("/site/page.html?_lang=en&_lang=fr");
    EXPECT_EQ(twice.status, 400u);
    EXPECT_EQ(twice.body, "Failed to deserialize query string: duplicate field `_lang`");
    EXPECT_EQ(twice.header("set-cookie"), std::nullopt);

    // Encoded: no line break can reach the header.
    auto crlf = server_->get("/site/page.html?_lang=en%0D%0AX-Injected:%201");
    EXPECT_EQ(crlf.header("x-injected"), std::nullopt);
    // The decoded value is encoded again on its way into the header, including the colon and the
    // space: "en", CR, LF, "X-Injected: 1" comes out as one cookie value.
    EXPECT_EQ(crlf.header("set-cookie"), "__lang=en%0D%0AX-Injected%3A%201" + kCookieTail);
}

// The query wins over the cookie, and an empty "_lang=" counts as no language. For zh, the second
// and third texts are the same as on a page without a language, so the fallback works entry by
// entry and not for the page as a whole.
TEST_F(PreviewE2E, PagesTranslateByQueryAndCookie) {
    struct Case {
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    // This part is the same in each row, whatever the language.
    const std::string tail = "|<p><em>note</em></p>\n";
    const std::vector<Case> cases = {
        {"/site/i18n.html?_lang=en", {}, "Hello, <b>visitor</b>|Goodbye|Start page" + tail},
        {"/site/i18n.html?_lang=zh", {}, "你好，<b>访客</b>|Bye|nav/Home" + tail},
        {"/site/i18n.html", {}, "Welcome|Bye|nav/Home" + tail},
        {"/site/i18n.html?_lang=", {}, "Welcome|Bye|nav/Home" + tail},
        {"/site/i18n.html", {{"Cookie", "__lang=en"}}, "Hello, <b>visitor</b>|Goodbye|Start page" + tail},
        {"/site/i18n.html?_lang=zh", {{"Cookie", "__lang=en"}}, "你好，<b>访客</b>|Bye|nav/Home" + tail},
    };
    for (const auto& c : cases) {
        auto a = e2e::get_with(server_->port, c.target, c.headers);
        EXPECT_EQ(a.status, 200u) << c.target;
        EXPECT_EQ(a.body, c.body) << c.target;
    }
}

// Own assets get the base prefix in front, while a full URL is written unchanged. The last field
// is the prefix itself, as a template sees it.
TEST_F(PreviewE2E, AssetTagsAndAssetFiles) {
    auto page = server_->get("/site/assets.html");
    EXPECT_EQ(page.body,
              "<script async src=\"/site/assets/app.js\"></script>|"
              "<link rel=\"stylesheet\" href=\"/site/assets/app.css\"></link>"
              "<link rel=\"stylesheet\" href=\"https://fonts.example.invalid/f.css\"></link>|/site/\n");
    // Copied into dist/site/assets at start and served from there.
    EXPECT_TRUE(fs::exists(server_->dist / "site/assets/app.css"));
    auto css = server_->get("/site/assets/app.css");
    EXPECT_EQ(css.status, 200u);
    EXPECT_EQ(css.header("content-type"), "text/css");
    EXPECT_EQ(css.body, "body { color: red; }\n");
    EXPECT_EQ(server_->get("/site/assets/none.css").status, 404u);
}

// Seven rows run over both ways of opening HTTP/2, 14 requests in all, to show that status,
// headers and bodies match what the HTTP/1.1 tests expect.
TEST_F(PreviewE2E, AnswersOverHttp2BothWays) {
    struct Case {
        std::string target;
        test_h2::CurlOptions options;
        unsigned status;
        std::string body;  // the start of the body
        test_h2::Headers headers;  // a value "" stands for an absent header
    };
    const std::vector<Case> cases = {
        {"/site/page.html?_lang=en", {}, 200, "", {{"set-cookie", "__lang=en" + kCookieTail}}},
        {"/site/page.html", {.cookie = "__lang=zh"}, 200, "", {{"set-cookie", ""}}},
        {"/site/page.html", {.head = true}, 200, "", {{"content-type", "text/html; charset=utf-8"}}},
        {"/site", {}, 307, "", {{"location", "/site/index.html"}}},
        {"/site/missing.html", {}, 404, "ERRPAGE code=E404 msg=", {}},
        {"/other", {}, 404, "Not Found", {}},
        {"/site/assets/app.css", {}, 200, "body { color: red; }\n", {{"content-type", "text/css"}}},
    };
    for (auto way : {test_h2::Way::prior_knowledge, test_h2::Way::upgrade})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(test_h2::way_name(way)) + " " + k.target);
            auto a = test_h2::curl_get(server_->port, k.target, way, k.options);
            // Without this check, an answer that came back over HTTP/1.1 would pass the rest
            // unnoticed.
            EXPECT_TRUE(a.http2);
            EXPECT_EQ(a.status, k.status);
            EXPECT_TRUE(a.body.starts_with(k.body)) << a.body;
            // Needed as an exact check, because the start of a body is compared above and an empty
            // start matches any body.
            if (k.options.head) EXPECT_EQ(a.body, "");
            // value_or("") makes an absent header compare equal to an expected "", which is how
            // the cookie row asks for no cookie.
            for (const auto& [name, value] : k.headers)
                EXPECT_EQ(a.header(name).value_or(""), value) << name;
        }
    // The language comes from the query or from the cookie, as over HTTP/1.1.
    auto en = test_h2::curl_get(server_->port, "/site/page.html?_lang=en", test_h2::Way::prior_knowledge);
    EXPECT_NE(en.body.find("lang=en\n"), std::string::npos) << en.body;
    auto zh = test_h2::curl_get(server_->port, "/site/page.html", test_h2::Way::upgrade, {.cookie = "__lang=zh"});
    EXPECT_NE(zh.body.find("lang=zh\n"), std::string::npos) << zh.body;
}

TEST(PreviewE2EOtherTheme, CdnPrefixBrokenErrorPageAndConfiguredLanguage) {
    // Needs other options than the shared server, so it starts its own, which ends with the test.
    // There is no base prefix, so pages lie directly below "/".
    ServeFixture server({"--theme", "broken", "--cdn-prefix", "https://cdn.example.invalid/x", "--lang", "fr"});
    ASSERT_TRUE(server.ready) << server.program->output();

    // The CDN prefix takes the place of the base prefix on own assets, and a slash is put between
    // it and the path; the full font URL again stays as it is.
    EXPECT_EQ(server.get("/assets.html").body,
              "<script async src=\"https://cdn.example.invalid/x/assets/app.js\"></script>|"
              "<link rel=\"stylesheet\" href=\"https://cdn.example.invalid/x/assets/app.css\"></link>"
              "<link rel=\"stylesheet\" href=\"https://fonts.example.invalid/f.css\"></link>|"
              "https://cdn.example.invalid/x/\n");

    auto missing = server.get("/missing.html");
    EXPECT_EQ(missing.status, 404u);
    // Here the theme's error page does not render, so the server falls back to plain text: the
    // message, an empty line, then the code. The status stays 404.
    EXPECT_EQ(missing.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(missing.body, "未找到: missing.html: template not exists: missing.html\n\nE404\n\n");

    // The configured language replaces the visitor's.
    auto page = server.get("/page.html?_lang=en");
    // Only the page follows the configured language. The cookie below still records the visitor's
    // choice, en.
    EXPECT_NE(page.body.find("lang=fr\n"), std::string::npos) << page.body;
    EXPECT_EQ(page.header("set-cookie"), "__lang=en" + kCookieTail);

    auto root = server.get("/");
    EXPECT_EQ(root.status, 307u);
    EXPECT_EQ(root.header("location"), "/index.html");

    auto out = server.program->output();
    EXPECT_NE(out.find("use language: fr"), std::string::npos) << out;
    // The language directory is a file: the packs fail to load and the server goes on.
    EXPECT_NE(out.find("reload lang failed: \"language path not a directory: "), std::string::npos) << out;
    // Without a base prefix the assets lie directly in dist/assets; with /site they are in
    // dist/site/assets.
    EXPECT_NE(out.find("use assets dir: " + (server.dist / "assets").string()), std::string::npos) << out;
}

// Each row is a start that has to end by itself with status 1 and a logged error naming the cause.
// Options are added after the common ones, so a row lists only what makes it fail.
TEST(PreviewE2EStart, MissingDirectoriesEndTheProcess) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string ws = kWorkspace.string();
    // Prefixes are reported in their normalised form: "a*b" with a slash in front, "/state/"
    // without the one at its end. "/state" is refused because the server's own routes lie there.
    const std::vector<Case> cases = {
        {{"--dev-dir", "/nonexistent/sorvik-dev"}, "not found development dir: /nonexistent/sorvik-dev"},
        {{"--theme", ""}, "required theme name"},
        {{"--theme", "nope"}, "not found theme: " + ws + "/theme/nope"},
        {{"--theme", "notpl"}, "模板目录未找到"},
        {{"--theme", "noconf"}, "not found theme config: " + ws + "/theme/noconf/sorvik-theme.yaml"},
        {{"--theme", "t", "--listen", "localhost:9081"}, "invalid listen addr"},
        // Prefixes the router or the redirect cannot carry are refused before anything runs.
        {{"--theme", "t", "--base-prefix", "a*b"}, "invalid base prefix: /a*b"},
        {{"--theme", "t", "--base-prefix", "/state/"}, "invalid base prefix: /state"},
    };
    for (const auto& c : cases) {
        char tmpl[] = "/tmp/sorvik_preview_exit_XXXXXX";
        fs::path dist = mkdtemp(tmpl);
        std::vector<std::string> args{"serve", "--work-dir", ws, "--dist-dir", dist.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Only the row about the listen address brings its own. The others get a free port, so
        // that a port in use cannot be what ends the process.
        if (std::find(args.begin(), args.end(), "--listen") == args.end()) {
            args.push_back("--listen");
            args.push_back(port_addr(test_http::free_port()));
        }
        e2e::Program p(args);
        // Waiting for the exit first means that the output is complete when it is searched, and
        // that nothing is still using the directory removed below.
        EXPECT_EQ(p.wait_exit(), 1) << c.message;
        auto out = p.output();
        EXPECT_NE(out.find("ERROR"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.message << "\n" << out;
        fs::remove_all(dist);
    }
}

}  // namespace

namespace {

// The bundled example workspace, as `scripts/setup.sh run` serves it.
TEST(PreviewE2EExample, ServesTheExampleTheme) {
    // Removes the "../.." by text alone, without looking at the disk, so the server is given a
    // plain path.
    const auto example = (fs::path(SORVIK_TEST_DATA) / "../../examples/blog").lexically_normal();
    auto port = test_http::free_port();
    char tmpl[] = "/tmp/sorvik_example_dist_XXXXXX";
    fs::path dist = mkdtemp(tmpl);
    {
        // The block around the program ends its life before the output directory is removed. No
        // theme, prefix or language option is given, so addresses start at "/".
        e2e::Program p({"serve", "--work-dir", example.string(), "--dist-dir", dist.string(), "--listen",
                        port_addr(port)});
        ASSERT_TRUE(p.wait_ping(port)) << p.output();
        auto index = test_http::fetch(port, bh::get, "/index.html");
        EXPECT_EQ(index.status, 200u) << index.body;
        // The parts are searched for one by one, so their order and the markup between them may
        // change without breaking the test.
        for (std::string part : {"<title>Home · Example blog</title>", "<a href=\"/index.html\" class=\"current\">Home</a>",
                                 "<link rel=\"stylesheet\" href=\"/assets/css/site.css\"></link>",
                                 "<script async src=\"/assets/js/site.js\"></script>", "<h2>Macros For Repeated Markup</h2>",
                                 "Item 2 of 4"})
            EXPECT_NE(index.body.find(part), std::string::npos) << part << "\n" << index.body;
        EXPECT_EQ(test_http::fetch(port, bh::get, "/about.html?x=1").status, 200u);
        // The same page is requested in two languages; in Chinese the navigation label changes
        // along with the text.
        auto zh = test_http::fetch(port, bh::get, "/hello.html?_lang=zh");
        EXPECT_NE(zh.body.find("<p>欢迎来到<strong>示例博客</strong>。</p>"), std::string::npos) << zh.body;
        EXPECT_NE(zh.body.find("<a href=\"/hello.html\" class=\"current\">你好</a>"), std::string::npos) << zh.body;
        auto en = test_http::fetch(port, bh::get, "/hello.html?_lang=en");
        EXPECT_NE(en.body.find("<p>Welcome to the <strong>example blog</strong>.</p>"), std::string::npos) << en.body;
        // A post page: breadcrumbs, the CSV table, the image and its thumbnail, the pager.
        auto post = test_http::fetch(port, bh::get, "/post/install.html?path=%2Fguide%2Finstall.md");
        EXPECT_EQ(post.status, 200u) << post.body;
        // The breadcrumb writes the dot of the file name as %2E while the pager leaves it as it
        // is, so the same post appears under two spellings of one address.
        for (std::string part : {"› <a href=\"/post/guide.html?path=%2Fguide%2Fguide%2Emd\">guide</a>",
                                 "<td rowspan=2 valign=\"middle\">libraries</td>", "width=\"240px\"",
                                 "-120x.png\"", "width=\"120px\"",
                                 "<a rel=\"prev\" href=\"/post/guide.html?path=%2Fguide%2Fguide.md\">← Guide</a>",
                                 "你好，世界 →</a>"})
            EXPECT_NE(post.body.find(part), std::string::npos) << part << "\n" << post.body;
        auto tags = test_http::fetch(port, bh::get, "/tags.html");
        // The heading's id is a slug of the tag, with the Chinese characters written out in Latin
        // letters.
        EXPECT_NE(tags.body.find("<h2 id=\"zhong-wen\">中文</h2>"), std::string::npos) << tags.body;
        auto css = test_http::fetch(port, bh::get, "/assets/css/site.css");
        EXPECT_EQ(css.status, 200u);
        EXPECT_EQ(css.header("content-type"), "text/css");
        auto missing = test_http::fetch(port, bh::get, "/nothing.html");
        EXPECT_EQ(missing.status, 404u);
        EXPECT_NE(missing.body.find("<h1>E404</h1>"), std::string::npos) << missing.body;
        auto out = p.output();
        // Looks at the whole run, the 404 just above included: a page that does not exist must not
        // be logged as an ERROR.
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    }
    fs::remove_all(dist);
}

}  // namespace
