// `sorvik-publish web` as a real process on a free loopback port, against the fixture
// folder tests/fixtures/web.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sorvik-publish/tests/e2e_program.hpp"
#include "sorvik-publish/tests/h2_curl_client.hpp"
#include "sorvik-publish/tests/h2_test_peer.hpp"
#include "sorvik-publish/tests/http_test_client.hpp"

namespace {

namespace fs = std::filesystem;
using bh = boost::beast::http::verb;

// The server's work dir and also the place the expected bodies are read from, so editing a fixture
// file changes both sides of the comparison.
const fs::path kFixture = fs::path(SORVIK_TEST_DATA) / "fixtures" / "web";

// Reads in binary so the bytes compare exactly with a response body. A file that cannot be opened
// gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

using e2e::Program;

// One server process serves all tests of this fixture. It starts before the first test and is
// deleted after the last, so a test must leave it running and open its own connections through
// port_. The members are static because the suite hooks run without a test object.
class WebServerE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        port_ = test_http::free_port();
        program_ = new Program({"web", "--work-dir", kFixture.string(), "--listen",
                                "127.0.0.1:" + std::to_string(port_)});
        // Waiting for a ping answer keeps the tests from connecting before the server listens. On
        // failure the program's output is shown, as it is the best hint to why it did not start.
        if (program_->wait_ping(port_)) return;
        FAIL() << "web server did not answer; output:\n" << program_->output();
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    static inline unsigned short port_ = 0;
    static inline Program* program_ = nullptr;
};

TEST_F(WebServerE2E, LogsWorkDirAndListenAddress) {
    auto out = program_->output();
    EXPECT_NE(out.find("work dir: " + kFixture.string()), std::string::npos) << out;
    EXPECT_NE(out.find("listen at: http://127.0.0.1:" + std::to_string(port_)), std::string::npos) << out;
}

// The type is compared in each row, unlike the optional body: nullopt there means that the answer
// must carry no content-type header.
TEST_F(WebServerE2E, ServesTheFolder) {
    struct Case {
        bh method;
        std::string target;
        unsigned status;
        std::optional<std::string> body;  // nullopt: not checked
        std::optional<std::string> type;
    };
    // /docs/ stands for its index.html, and /logo must be image/png although its name has no
    // extension. Paths that would leave the folder get the same empty 404 as a missing file, so
    // the answer does not tell whether the target exists. A HEAD request keeps the type but has no
    // body.
    const std::vector<Case> cases = {
        {bh::get, "/state/ping", 200, "PONG", "text/plain; charset=utf-8"},
        {bh::get, "/", 200, slurp(kFixture / "index.html"), "text/html"},
        {bh::get, "/docs/", 200, slurp(kFixture / "docs/index.html"), "text/html"},
        {bh::get, "/style.css", 200, slurp(kFixture / "style.css"), "text/css"},
        {bh::get, "/logo", 200, slurp(kFixture / "logo"), "image/png"},
        {bh::get, "/missing.html", 404, "", std::nullopt},
        {bh::get, "/docs/missing/", 404, "", std::nullopt},
        // Attempts to leave the folder, plain and encoded; the file exists one level up.
        {bh::get, "/../web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/docs/../../web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/%2e%2e/web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/%2E%2E%2Fweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/docs/..%2f..%2fweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/..\\web-outside.txt", 404, "", std::nullopt},
        {bh::get, "/..%5cweb-outside.txt", 404, "", std::nullopt},
        {bh::get, "/index.html%00", 404, "", std::nullopt},
        {bh::head, "/style.css", 200, "", "text/css"},
    };
    test_http::Client c(port_);  // one kept-alive connection for all of them
    for (const auto& k : cases) {
        // Since the connection is reused, an answer with a wrong length or stray bytes would upset
        // the rows after it too.
        auto a = c.request(k.method, k.target);
        EXPECT_EQ(a.status, k.status) << k.target;
        if (k.body) EXPECT_EQ(a.body, *k.body) << k.target;
        EXPECT_EQ(a.header("content-type"), k.type) << k.target;
    }
}

// 307 makes the client repeat the request with the same method. The location is a bare path, so it
// holds for whatever host name the client used.
TEST_F(WebServerE2E, RedirectsDirectoryWithoutSlash) {
    auto a = test_http::fetch(port_, bh::get, "/docs");
    EXPECT_EQ(a.status, 307u);
    EXPECT_EQ(a.header("location"), "/docs/");
}

// The method is judged before the file lookup: /missing answers 405 here, not 404. The ping
// address follows the same rule.
TEST_F(WebServerE2E, OtherMethodsAre405) {
    for (std::string target : {"/", "/index.html", "/missing", "/state/ping"}) {
        auto a = test_http::Client(port_).request(bh::post, target, "x=1");
        EXPECT_EQ(a.status, 405u) << target;
        EXPECT_EQ(a.header("allow"), "GET,HEAD") << target;
    }
}

// With prior knowledge the client speaks HTTP/2 from the first byte; with upgrade it starts in
// HTTP/1.1 and switches. Both must give the same answers. The HEAD row expects the full file size
// as content-length beside an empty body.
TEST_F(WebServerE2E, AnswersOverHttp2BothWays) {
    struct Case {
        std::string target;
        bool head;
        unsigned status;
        std::string body;
        std::optional<std::string> type, location, length;
    };
    const std::vector<Case> cases = {
        {"/state/ping", false, 200, "PONG", "text/plain; charset=utf-8", std::nullopt, "4"},
        {"/", false, 200, slurp(kFixture / "index.html"), "text/html", std::nullopt, std::nullopt},
        {"/style.css", false, 200, slurp(kFixture / "style.css"), "text/css", std::nullopt, std::nullopt},
        {"/logo", false, 200, slurp(kFixture / "logo"), "image/png", std::nullopt, std::nullopt},
        {"/docs", false, 307, "", std::nullopt, "/docs/", std::nullopt},
        {"/missing.html", false, 404, "", std::nullopt, std::nullopt, "0"},
        {"/style.css", true, 200, "", "text/css", std::nullopt, std::to_string(slurp(kFixture / "style.css").size())},
    };
    for (auto way : {test_h2::Way::prior_knowledge, test_h2::Way::upgrade})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(test_h2::way_name(way)) + " " + k.target);
            auto a = test_h2::curl_get(port_, k.target, way, {.head = k.head});
            EXPECT_TRUE(a.http2);
            EXPECT_EQ(a.status, k.status);
            EXPECT_EQ(a.body, k.body);
            EXPECT_EQ(a.header("content-type"), k.type);
            EXPECT_EQ(a.header("location"), k.location);
            // Length is checked just where the row names one; type and location are compared in
            // each row, with nullopt meaning an absent header.
            if (k.length) EXPECT_EQ(a.header("content-length"), k.length);
        }
}

// Two ways to break a connection: 2000 PING frames of 8 bytes, each asking for a reply, and a DATA
// frame on stream 0, which HTTP/2 forbids. The server has to close that connection while the
// others go on.
TEST_F(WebServerE2E, AFloodOrAMalformedFrameEndsOnlyThatConnection) {
    std::string pings;
    for (int i = 0; i < 2000; ++i) pings += test_h2::frame(0x6, 0, 0, std::string(8, '\0'));
    test_h2::Connection other(port_);  // a second HTTP/2 client, open all along
    // Holds the client side of the connection "other" for both rounds, so it must live outside the
    // loop; answers are looked up by the id that request() returned.
    test_h2::Peer peer;
    for (const std::string& bad : {pings, test_h2::frame(0x0, 0, 0, "x")}) {
        test_h2::Connection conn(port_);
        conn.send(test_h2::preface() + bad);
        EXPECT_TRUE(conn.closed_by_server());
        auto id = peer.request("GET", "/state/ping");
        // Shows that the connection opened earlier still works. The curl call below then shows
        // that new connections are still accepted.
        ASSERT_TRUE(other.drive(peer, [&] { return peer.answers[id].closed; }));
        EXPECT_EQ(peer.answers[id].body, "PONG");
        EXPECT_EQ(test_h2::curl_get(port_, "/state/ping", test_h2::Way::prior_knowledge).body, "PONG");
    }
    EXPECT_TRUE(program_->running());
}

// The listen address must be a numeric IP with a port. The "listen at" line is logged before the
// address is parsed, which is why it has to come first in the output.
TEST(WebServerCommand, RefusesHostNameListenAddress) {
    Program p({"web", "--work-dir", kFixture.string(), "--listen", "localhost:9081"});
    EXPECT_EQ(p.wait_exit(), 1);
    auto out = p.output();
    auto info = out.find("listen at: http://localhost:9081");
    auto error = out.find("invalid listen addr: invalid socket address syntax");
    EXPECT_NE(info, std::string::npos) << out;
    EXPECT_NE(error, std::string::npos) << out;
    EXPECT_LT(info, error) << out;
}

TEST(WebServerCommand, AddressInUseIsAnErrorNotACrash) {
    boost::asio::io_context io;
    // Port 0 lets the system choose a free port, and the acceptor listens on it at once. It must
    // stay alive until the program has exited, or the port would be free again.
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto addr = "127.0.0.1:" + std::to_string(taken.local_endpoint().port());
    Program p({"web", "--work-dir", kFixture.string(), "--listen", addr});
    EXPECT_EQ(p.wait_exit(), 1);
    EXPECT_NE(p.output().find("error binding to " + addr + ": Address already in use"), std::string::npos)
        << p.output();
}

TEST(WebServerCommand, MissingWorkDirStillServesPing) {
    auto port = test_http::free_port();
    Program p({"web", "--work-dir", "/nonexistent/sorvik-web", "--listen", "127.0.0.1:" + std::to_string(port)});
    std::optional<test_http::Reply> ping;
    // Tries up to 500 times with 20 ms between failures, so about 10 seconds of waiting, and stops
    // early if the process ends. A refused connection throws while the server is still starting,
    // which just means another try.
    for (int i = 0; i < 500 && !ping && p.running(); ++i) {
        try {
            ping = test_http::fetch(port, bh::get, "/state/ping");
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(ping) << p.output();
    EXPECT_EQ(ping->body, "PONG");
    // A missing work dir is no startup error: each file lookup simply ends in 404.
    EXPECT_EQ(test_http::fetch(port, bh::get, "/").status, 404u);
    EXPECT_EQ(test_http::fetch(port, bh::get, "/index.html").status, 404u);
}

}  // namespace
