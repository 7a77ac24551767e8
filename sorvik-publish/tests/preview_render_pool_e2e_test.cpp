// Page renders run on their own pool: with every render thread held by a render that
// would loop for hours, the state routes and static files keep answering; long pages
// arrive whole; renders that run out of memory fail alone and the server goes on.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "sorvik-publish/tests/e2e_program.hpp"

namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using bh = boost::beast::http::verb;
using Clock = std::chrono::steady_clock;

const fs::path kWorkspace = fs::path(SORVIK_TEST_DATA) / "fixtures" / "preview";

struct Server {
    explicit Server(std::optional<rlim_t> address_space = std::nullopt) : port(test_http::free_port()) {
        char tmpl[] = "/tmp/sorvik_pool_dist_XXXXXX";
        dist = mkdtemp(tmpl);
        program = std::make_unique<e2e::Program>(
            std::vector<std::string>{"serve", "--work-dir", kWorkspace.string(), "--dist-dir", dist.string(), "--listen",
                                     "127.0.0.1:" + std::to_string(port), "--theme", "t"},
            std::map<std::string, std::string>{}, fs::path(), address_space);
        ready = program->wait_ping(port);
    }
    ~Server() {
        program.reset();
        fs::remove_all(dist);
    }
    unsigned short port;
    fs::path dist;
    std::unique_ptr<e2e::Program> program;
    bool ready = false;
};

// Sends a GET and leaves the connection open without reading the answer.
struct Hanging {
    Hanging(unsigned short port, const std::string& target) : socket(io) {
        socket.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        net::write(socket, net::buffer(req));
    }
    net::io_context io;
    net::ip::tcp::socket socket;
};

TEST(PreviewRenderPool, StateRoutesAndFilesAnswerWhileEveryRenderIsBusy) {
    Server server;
    ASSERT_TRUE(server.ready) << server.program->output();
    ASSERT_EQ(test_http::fetch(server.port, bh::get, "/page.html?__tpl=busy.html&n=3").body, "busy done\n");
    // More endless renders than there are render threads and network threads.
    const unsigned busy = std::max(2u, std::thread::hardware_concurrency()) + 4;
    std::vector<std::unique_ptr<Hanging>> renders;
    for (unsigned i = 0; i < busy; ++i)
        renders.push_back(std::make_unique<Hanging>(server.port, "/page.html?__tpl=busy.html&n=100000"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        auto started = Clock::now();
        auto pong = test_http::fetch(server.port, bh::get, "/state/ping");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        EXPECT_EQ(pong.body, "PONG");
    }
    auto css = test_http::fetch(server.port, bh::get, "/assets/app.css");
    EXPECT_EQ(css.status, 200u);
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() / 2], 100.0) << "median ping under load";
    EXPECT_LT(ms.back(), 5000.0) << "slowest ping under load";
}

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a
// sanitized program cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define SORVIK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVIK_SANITIZED 1
#endif
#endif

TEST(PreviewRenderPool, LongPagesArriveWholeAndTheConnectionStaysInStep) {
    Server server;
    ASSERT_TRUE(server.ready) << server.program->output();
    const std::string unit = "0123456789";
    auto expect_long = [&](const std::string& body, std::size_t units) {
        ASSERT_EQ(body.size(), units * unit.size());
        for (std::size_t at = 0; at < body.size(); at += unit.size()) ASSERT_EQ(body.compare(at, unit.size(), unit), 0) << at;
    };
    // Far more than the socket takes at once, read only after a pause: the rest of the
    // answer waits for the reader.
    Hanging slow(server.port, "/page.html?__tpl=long.html&n=800000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    boost::beast::flat_buffer buffer;
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(64 << 20);
    boost::beast::http::read(slow.socket, buffer, parser);
    EXPECT_EQ(parser.get().result_int(), 200u);
    expect_long(parser.get().body(), 800000);

    // On one kept-alive connection: a long page, its HEAD, a short one.
    test_http::Client c(server.port);
    expect_long(c.request(bh::get, "/page.html?__tpl=long.html&n=400000").body, 400000);
    auto head = c.request(bh::head, "/page.html?__tpl=long.html&n=400000");
    EXPECT_EQ(head.header("content-length"), "4000000");
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(c.request(bh::get, "/page.html?__tpl=long.html&n=2").body, "01234567890123456789");
    EXPECT_EQ(c.request(bh::get, "/state/ping").body, "PONG");
}

TEST(PreviewRenderPool, RendersShortOfMemoryFailAloneAndTheServerGoesOn) {
#ifdef SORVIK_SANITIZED
    GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
    Server server(rlim_t(2) << 30);
    ASSERT_TRUE(server.ready) << server.program->output();
    std::vector<std::future<unsigned>> answers;
    for (int i = 0; i < 30; ++i)
        answers.push_back(std::async(std::launch::async, [&] {
            return test_http::fetch(server.port, bh::get, "/page.html?__tpl=huge.html&n=9999999").status;
        }));
    unsigned failed = 0;
    for (auto& a : answers) {
        unsigned status = a.get();
        EXPECT_TRUE(status == 200u || status == 500u) << status;
        failed += status == 500u;
    }
    EXPECT_GT(failed, 0u) << "no render ran short of memory";
    EXPECT_TRUE(server.program->running());
    EXPECT_EQ(test_http::fetch(server.port, bh::get, "/state/ping").body, "PONG");
    EXPECT_EQ(test_http::fetch(server.port, bh::get, "/page.html?__tpl=huge.html&n=3").body, "24\n");
    auto out = server.program->output();
    EXPECT_NE(out.find("ran out of memory"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
