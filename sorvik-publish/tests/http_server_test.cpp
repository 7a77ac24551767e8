// The server in process: keep-alive, HEAD, bind errors, and the static-file service with
// the `web` mapper over a scratch directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/server.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"
#include "sorvik-publish/src/preview/handlers.hpp"
#include "sorvik-publish/src/http/static_files.hpp"
#include "sorvik-publish/tests/http_test_client.hpp"

namespace {

namespace fs = std::filesystem;
using bh = boost::beast::http::verb;

// One runtime for the whole test binary; servers started on it run until the process
// ends (the server has no shutdown path).
utils::Runtime& test_runtime() {
    // Released from its owner and never destroyed, because the detached server threads still use
    // the runtime while the process exits.
    static utils::Runtime* rt = utils::Runtime::create(2).value().release();
    return *rt;
}

// Binds on a free loopback port and serves `handler` from a thread of its own.
unsigned short start_server(http::Handler handler) {
    // Port 0 lets the system choose a free port, so tests running at the same time do not collide.
    auto ep = http::parse_socket_addr("127.0.0.1:0").value();
    auto listener = http::Listener::bind(test_runtime(), ep);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a port.
    EXPECT_TRUE(listener.has_value());
    // Has to be read before the listener is moved into the thread below.
    unsigned short port = listener->local_endpoint().port();
    // The thread owns both the listener and the handler, so nothing refers to this stack frame
    // after the return. The lambda is mutable because it moves the handler on into serve().
    std::thread([l = std::move(*listener), h = std::move(handler)]() mutable { (void)l.serve(std::move(h)); })
        .detach();
    return port;
}

TEST(HttpServer, KeepsConnectionAliveAndAnswersHeadWithoutBody) {
    http::Router r;
    r.route("/hello", http::get([](http::Request&) { return http::Response::text(http::Status::ok, "hello world"); }));
    unsigned short port = start_server(std::move(r).into_handler());

    test_http::Client c(port);
    // All requests go through one client, so they show whether the server keeps the connection
    // usable from one answer to the next.
    for (int i = 0; i < 3; ++i) {
        auto a = c.request(bh::get, "/hello");
        EXPECT_EQ(a.status, 200u);
        EXPECT_EQ(a.body, "hello world");
        EXPECT_TRUE(a.keep_alive);
    }
    auto head = c.request(bh::head, "/hello");
    EXPECT_EQ(head.status, 200u);
    // HEAD reports the length that GET would send, 11 bytes for "hello world", without sending
    // them.
    EXPECT_EQ(head.header("content-length"), "11");
    EXPECT_EQ(head.body, "");
    // The connection is still in step after the HEAD answer.
    EXPECT_EQ(c.request(bh::get, "/hello").body, "hello world");
    EXPECT_EQ(c.request(bh::get, "/missing").status, 404u);
}

TEST(HttpServer, BindFailureNamesTheAddress) {
    auto ep = http::parse_socket_addr("127.0.0.1:0").value();
    // Has to stay alive until the second bind has been tried, since it is what keeps the port
    // occupied.
    auto first = http::Listener::bind(test_runtime(), ep);
    ASSERT_TRUE(first);
    // The endpoint now carries the port that was really chosen; binding `ep` again would ask for a
    // new free port and succeed.
    auto taken = first->local_endpoint();
    auto second = http::Listener::bind(test_runtime(), taken);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().to_string(),
              "error binding to " + http::format_socket_addr(taken) + ": Address already in use");
}

TEST(HttpServer, ParsesOnlyNumericSocketAddresses) {
    // Port 0 and port 65535, the two ends of the range, are both valid, and IPv6 addresses need
    // brackets.
    for (auto good : {"127.0.0.1:9081", "0.0.0.0:0", "[::1]:80", "[::]:65535"})
        EXPECT_TRUE(http::parse_socket_addr(good)) << good;
    // No names are resolved. Also refused are ports above 65535 or with a sign, IPv6 without
    // brackets or without a colon after them, a missing or zero-padded octet, and leading spaces.
    for (auto bad : {"localhost:9081", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:+1", "::1:80",
                     "[::1]", "[::1]80", "1.2.3:4", "01.2.3.4:5", " 127.0.0.1:1", ""}) {
        auto r = http::parse_socket_addr(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().to_string(), "invalid socket address syntax");
    }
}

TEST(StaticFiles, SafeRelativePathRefusesEscapes) {
    struct Case {
        const char* path;
        // nullopt means the path must be refused; otherwise this is the cleaned path relative to
        // the served directory, where "" is the directory itself.
        std::optional<std::string> rel;
    };
    // Decoding comes before the path is split, so "%2F" separates segments and "%2e%2e" counts as
    // "..". Empty and "." segments drop out: "//a//b" gives "a/b". Backslashes and zero bytes are
    // refused even inside a name, while "..." is an ordinary name.
    const Case cases[] = {
        {"/", ""},
        {"/a/b.txt", "a/b.txt"},
        {"/a/./b", "a/b"},
        {"//a//b", "a/b"},
        {"/%61%2Fb", "a/b"},
        {"/a%20b", "a b"},
        {"/../x", std::nullopt},
        {"/a/../../x", std::nullopt},
        {"/%2e%2e/x", std::nullopt},
        {"/%2E%2E%2fx", std::nullopt},
        {"/..%2fx", std::nullopt},
        {"/a\\..\\x", std::nullopt},
        {"/a%5cb", std::nullopt},
        {"/a%00b", std::nullopt},
        {"/...", "..."},
    };
    for (const auto& c : cases) {
        auto got = http::safe_relative_path(c.path);
        if (c.rel) {
            ASSERT_TRUE(got) << c.path;
            EXPECT_EQ(got->string(), *c.rel) << c.path;
        } else {
            EXPECT_FALSE(got) << c.path;
        }
    }
}

// Each test gets a scratch directory and a server of its own, so files written by one test cannot
// be seen by another.
class StaticFilesServer : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sorvik_static_XXXXXX";
        // mkdtemp replaces the X's in the array and returns the same pointer, which is copied into
        // root_.
        root_ = mkdtemp(tmpl);
        write(root_ / "site/index.html", "<p>home</p>");
        write(root_ / "site/app.css", "body{}");
        write(root_ / "site/sub/index.html", "<p>sub</p>");
        write(root_ / "site/plain", "just text");
        write(root_ / "site/locked.txt", "secret");
        ::chmod((root_ / "site/locked.txt").c_str(), 0);
        // Lies next to "site" and really exists, so a 404 for it means the path was refused and
        // not that the file was missing.
        write(root_ / "outside.txt", "outside");
        auto dir = (root_ / "site").string();
        http::Router r;
        // static_files() gets one callback for read errors and one that may change the response of
        // a served file. `dir` is captured by value because the handler runs long after SetUp()
        // has returned.
        r.nest_service("/", http::static_files(dir, preview::handle_error,
                                               [dir](const http::Request&, const http::ServedFile& s, http::Response res) {
                                                   return preview::static_header(dir, s, std::move(res));
                                               }));
        port_ = start_server(std::move(r).into_handler());
    }
    // The server thread goes on running with its directory gone, so a client must not expect files
    // from it after the test.
    void TearDown() override { fs::remove_all(root_); }
    static void write(const fs::path& p, std::string_view text) {
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the content is complete
        // before the next request can read it.
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path root_;
    unsigned short port_ = 0;
};

TEST_F(StaticFilesServer, AnswersFilesDirectoriesAndErrors) {
    struct Case {
        bh method;
        std::string target;
        unsigned status;
        std::string body;
        // nullopt means that the answer must carry no Content-Type at all.
        std::optional<std::string> type;
    };
    // A directory path ending in "/" serves its index.html, and percent-encoded names are decoded
    // before the lookup. A file that is missing, unreadable or outside the directory gives the
    // same empty 404, while other read errors go through the handler and give 500 with a text.
    const std::vector<Case> cases = {
        {bh::get, "/", 200, "<p>home</p>", "text/html"},
        {bh::get, "/app.css?v=2", 200, "body{}", "text/css"},
        {bh::get, "/sub/", 200, "<p>sub</p>", "text/html"},
        {bh::get, "/%73ub/index.html", 200, "<p>sub</p>", "text/html"},
        // Unknown extension, text content: the sniffer finds nothing.
        {bh::get, "/plain", 200, "just text", "application/octet-stream"},
        {bh::get, "/nothing.html", 404, "", std::nullopt},
        {bh::get, "/locked.txt", geteuid() == 0 ? 200u : 404u, geteuid() == 0 ? "secret" : "", std::nullopt},
        // A path through a file as if it were a directory: the read-error handler.
        {bh::get, "/app.css/x", 500, "Something went wrong...", "text/plain; charset=utf-8"},
        {bh::get, "/../outside.txt", 404, "", std::nullopt},
        {bh::get, "/%2e%2e/outside.txt", 404, "", std::nullopt},
        {bh::get, "/sub/%2E%2E%2F%2E%2E%2Foutside.txt", 404, "", std::nullopt},
        {bh::get, "/..\\outside.txt", 404, "", std::nullopt},
        {bh::get, "/index.html%00.css", 404, "", std::nullopt},
        {bh::post, "/index.html", 405, "", std::nullopt},
        {bh::delete_, "/", 405, "", std::nullopt},
        {bh::head, "/app.css", 200, "", "text/css"},
    };
    // One connection serves the whole table, so a body left over from an error or HEAD answer
    // would upset the case after it.
    test_http::Client c(port_);
    for (const auto& k : cases) {
        if (k.target == "/locked.txt" && geteuid() == 0) continue;  // root reads everything
        auto a = c.request(k.method, k.target);
        EXPECT_EQ(a.status, k.status) << k.target;
        EXPECT_EQ(a.body, k.body) << k.target;
        EXPECT_EQ(a.header("content-type"), k.type) << k.target;
        if (k.status == 405) EXPECT_EQ(a.header("allow"), "GET,HEAD") << k.target;
    }
    auto head = c.request(bh::head, "/app.css");
    // The size of "body{}", reported although HEAD sends no body.
    EXPECT_EQ(head.header("content-length"), "6");

    // A directory without its final slash is redirected and not served, since relative links in
    // its index page would otherwise resolve one level too high. The query is carried over.
    auto redirect = c.request(bh::get, "/sub?x=1");
    EXPECT_EQ(redirect.status, 307u);
    EXPECT_EQ(redirect.header("location"), "/sub/?x=1");
}

TEST_F(StaticFilesServer, SniffsOnlyTheServedFile) {
    // The length 16 is needed because of the zero bytes: 8 bytes of PNG signature, 4 of chunk
    // length and the 4 letters IHDR.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Written after the server has started, so the service has to look at the disk for each
    // request and not at a list made at startup.
    write(root_ / "site/logo", png);
    write(root_ / "site/logo.bin", png);
    test_http::Client c(port_);
    EXPECT_EQ(c.request(bh::get, "/logo").header("content-type"), "image/png");
    // An extension that says nothing about the content is treated like none, and the sniffed type
    // is used.
    EXPECT_EQ(c.request(bh::get, "/logo.bin").header("content-type"), "image/png");
    // The query is not part of the sniffed file name.
    EXPECT_EQ(c.request(bh::get, "/logo?v=2").header("content-type"), "image/png");
    // A known extension is never sniffed: PNG bytes named .css stay text/css.
    write(root_ / "site/fake.css", png);
    EXPECT_EQ(c.request(bh::get, "/fake.css").header("content-type"), "text/css");
    // A PNG outside the directory is not sniffed through a traversal path.
    write(root_ / "outside", png);
    auto a = c.request(bh::get, "/%2e%2e/outside");
    EXPECT_EQ(a.status, 404u);
    // Without a served file there is nothing to describe: a type here would show that the file
    // outside had been opened.
    EXPECT_EQ(a.header("content-type"), std::nullopt);
}

}  // namespace
