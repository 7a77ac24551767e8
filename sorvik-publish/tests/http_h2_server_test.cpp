// HTTP/2 on the server's port, in process: both ways in, streams of one connection
// answered in parallel on the workers, and a misbehaving connection ended alone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/h2_limits.hpp"
#include "sorvik-publish/src/http/server.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"
#include "sorvik-publish/tests/h2_test_peer.hpp"
#include "sorvik-publish/tests/http_test_client.hpp"

namespace {

constexpr unsigned kWorkers = 4;

// Servers of this binary share one runtime with a few workers; they run until the
// process ends.
unsigned short start_server(http::Handler handler) {
    static utils::Runtime* rt = utils::Runtime::create(kWorkers).value().release();
    auto listener = http::Listener::bind(*rt, http::parse_socket_addr("127.0.0.1:0").value());
    EXPECT_TRUE(listener.has_value());
    unsigned short port = listener->local_endpoint().port();
    std::thread([l = std::move(*listener), h = std::move(handler)]() mutable { (void)l.serve(std::move(h)); })
        .detach();
    return port;
}

http::Handler hello_router() {
    http::Router r;
    r.route("/hello", http::get([](http::Request& req) {
                return http::Response::text(http::Status::ok, "hello " + std::string(req.target()));
            }));
    return std::move(r).into_handler();
}

TEST(H2Server, StreamsOfOneConnectionRunInParallel) {
    // Each request waits until all of them are inside the handler at once.
    std::mutex m;
    std::condition_variable cv;
    unsigned inside = 0;
    auto port = start_server([&](http::Request&) {
        std::unique_lock lock(m);
        ++inside;
        cv.notify_all();
        bool together = cv.wait_for(lock, std::chrono::seconds(20), [&] { return inside >= kWorkers; });
        return http::Response::text(http::Status::ok, together ? "together" : "alone");
    });
    test_h2::Connection conn(port);
    test_h2::Peer peer;  // its output begins with the client preface
    std::vector<std::int32_t> ids;
    for (unsigned i = 0; i < kWorkers; ++i) ids.push_back(peer.request("GET", "/" + std::to_string(i)));
    ASSERT_TRUE(conn.drive(peer, [&] {
        for (auto id : ids)
            if (!peer.answers[id].closed) return false;
        return true;
    }));
    for (auto id : ids) EXPECT_EQ(peer.answers[id].body, "together");
}

TEST(H2Server, PrefaceOrUpgradeSwitchesAnythingElseStaysHttp1) {
    auto port = start_server(hello_router());
    const std::string magic(NGHTTP2_CLIENT_MAGIC, NGHTTP2_CLIENT_MAGIC_LEN);

    // The preface arriving in pieces, as slow clients send it.
    for (std::size_t cut : {std::size_t(1), std::size_t(3), std::size_t(16), magic.size()}) {
        SCOPED_TRACE(cut);
        test_h2::Connection conn(port);
        test_h2::Peer peer;
        auto id = peer.request("GET", "/hello?x");
        const std::string first = peer.output();
        conn.send(first.substr(0, cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        conn.send(first.substr(cut));
        ASSERT_TRUE(conn.drive(peer, [&] { return peer.answers[id].closed; }));
        EXPECT_EQ(peer.answers[id].body, "hello /hello?x");
    }

    // Upgrade: 101, then the request is answered as stream 1 and later streams follow.
    for (bool head : {false, true}) {
        SCOPED_TRACE(head ? "HEAD" : "GET");
        test_h2::Connection conn(port);
        conn.send(std::string(head ? "HEAD" : "GET") +
                  " /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade, HTTP2-Settings\r\n"
                  "Upgrade: h2c\r\nHTTP2-Settings: \r\n\r\n");
        std::string got;
        while (got.find("\r\n\r\n") == std::string::npos) {
            auto more = conn.receive();
            ASSERT_FALSE(more.empty()) << got;
            got += more;
        }
        ASSERT_TRUE(got.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << got;
        test_h2::Peer peer;
        peer.upgraded(head);
        peer.input(got.substr(got.find("\r\n\r\n") + 4));
        auto second = peer.request("GET", "/hello?2");
        ASSERT_TRUE(conn.drive(peer, [&] { return peer.answers[1].closed && peer.answers[second].closed; }));
        EXPECT_EQ(peer.answers[1].status, 200u);
        EXPECT_EQ(peer.answers[1].body, head ? "" : "hello /hello");
        EXPECT_EQ(peer.answers[1].header("content-length"), "12");
        EXPECT_EQ(peer.answers[second].body, "hello /hello?2");
    }

    // Close to the preface, but HTTP/1.1: a method named PRI, and an upgrade to h2 (TLS).
    test_h2::Connection raw(port);
    raw.send("PRI /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(raw.receive().starts_with("HTTP/1.1 405")) << "PRI as a method";
    test_h2::Connection tls_token(port);
    tls_token.send("GET /hello HTTP/1.1\r\nHost: x\r\nUpgrade: h2\r\nHTTP2-Settings: \r\n\r\n");
    EXPECT_TRUE(tls_token.receive().starts_with("HTTP/1.1 200")) << "Upgrade: h2";
}

TEST(H2Server, AFloodOrAMalformedFrameEndsOnlyThatConnection) {
    auto port = start_server(hello_router());
    test_h2::Connection keeps(port);  // an HTTP/2 client that behaves, open all along
    test_h2::Peer peer;

    std::string pings;
    for (int i = 0; i < 2000; ++i) pings += test_h2::frame(0x6, 0, 0, std::string(8, '\0'));
    // A ping flood, DATA on stream 0, a frame larger than the frame size allows.
    for (const std::string& bad : {pings, test_h2::frame(0x0, 0, 0, "x"), std::string("\x01\0\0\0\0\0\0\0\x01", 9)}) {
        test_h2::Connection conn(port);
        conn.send(test_h2::preface() + bad);
        EXPECT_TRUE(conn.closed_by_server());

        auto id = peer.request("GET", "/hello");
        ASSERT_TRUE(keeps.drive(peer, [&] { return peer.answers[id].closed; }));
        EXPECT_EQ(peer.answers[id].body, "hello /hello");
        EXPECT_EQ(test_http::fetch(port, boost::beast::http::verb::get, "/hello").status, 200u);
    }
}

}  // namespace

TEST(H2Server, OneHeaderBoundForBothProtocols) {
    auto port = start_server(hello_router());
    // 25 fields of 2500 bytes stay below 64 KB, 28 go past it (on either protocol's count).
    for (int copies : {25, 28}) {
        SCOPED_TRACE(copies);
        const bool fits = copies == 25;
        const std::string value(2500, 'v');

        test_h2::Connection h1(port);
        std::string head = "GET /hello HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < copies; ++i) head += "X-Big: " + value + "\r\n";
        h1.send(head + "\r\n");
        EXPECT_TRUE(h1.receive().starts_with(fits ? "HTTP/1.1 200" : "HTTP/1.1 400"));

        test_h2::Connection h2(port);
        test_h2::Peer peer;
        auto id = peer.request("GET", "/hello", test_h2::Headers(copies, {"x-big", value}));
        if (fits) {
            ASSERT_TRUE(h2.drive(peer, [&] { return peer.answers[id].closed; }));
            EXPECT_EQ(peer.answers[id].status, 200u);
        } else {
            h2.send(peer.output());
            EXPECT_TRUE(h2.closed_by_server());
        }
    }
}
