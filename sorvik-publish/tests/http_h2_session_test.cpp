// The HTTP/2 session without sockets, against an nghttp2 client session and raw frames:
// requests become the HTTP/1.1 message values, answers go out per stream, and the
// bounds end a misbehaving connection with GOAWAY.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "sorvik-publish/src/http/h2_limits.hpp"
#include "sorvik-publish/src/http/h2_message.hpp"
#include "sorvik-publish/src/http/h2_session.hpp"
#include "sorvik-publish/src/http/router.hpp"
#include "sorvik-publish/tests/h2_test_peer.hpp"

namespace {

using http::h2::Session;
using test_h2::frame;

// HTTP/2 error codes as they travel in RST_STREAM and GOAWAY. The flood cases below expect kCalm
// where the session's own bounds give up, and another code where the frames themselves are invalid
// or the library steps in first.
constexpr std::uint32_t kProtocolError = 0x1, kInternalError = 0x2, kRefusedStream = 0x7, kCompressionError = 0x9, kCalm = 0xb;

// A client and a server session; requests are kept until the test answers them, or
// answered at once by `handler` when one is set.
struct Pair {
    // The server callback captures `this`, so a Pair must stay at the address where it was built
    // for as long as its server lives.
    explicit Pair(std::uint32_t peer_streams = 100) : client(peer_streams) {
        server = Session::create([this](std::int32_t id, http::Message msg) { arrived(id, std::move(msg)); }).value();
    }
    // With a handler set, respond() is called while the session is still inside its own callback,
    // so these tests also need the session to accept an answer that early.
    void arrived(std::int32_t id, http::Message msg) {
        if (handler) {
            http::Request req(std::move(msg));
            server->respond(id, handler(req));
        } else {
            requests.emplace_back(id, std::move(msg));
        }
    }
    // Moves bytes both ways until neither side has more to say.
    void pump() {
        // One silent side is not enough to stop: a round ends the loop only when both directions
        // were empty, since bytes taken in by one side can make the other speak in the next round.
        // The cap turns an endless exchange into a test failure.
        for (int i = 0; i < 10000; ++i) {
            auto out = client.output();
            if (!out.empty()) server->receive(out);
            std::string back;
            server->take_output(back);
            if (!back.empty()) client.input(back);
            if (out.empty() && back.empty()) return;
        }
        // FAIL() returns from pump() only; the calling test goes on and its own expectations still
        // run.
        FAIL() << "sessions did not settle";
    }
    test_h2::Peer client;
    std::unique_ptr<Session> server;
    // Looked up at each arrival, so it has to be set before the pump() that delivers the requests.
    http::Handler handler;
    std::vector<std::pair<std::int32_t, http::Message>> requests;
};

// The error code of the first GOAWAY frame in `bytes`, if any.
std::optional<std::uint32_t> goaway_code(std::string_view bytes) {
    // Walks frame by frame: a 9-byte header (3 bytes length, 1 type, 1 flags, 4 stream id) and
    // then the payload. Other frames are skipped by their length, so replies queued ahead of the
    // GOAWAY do no harm.
    while (bytes.size() >= 9) {
        // The cast to unsigned char comes first, because a plain char of 0x80 or more could be
        // negative and would fill the upper bits of the 32-bit value.
        auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
        std::size_t len = u(0) << 16 | u(1) << 8 | u(2);
        // A frame cut off at the end of the bytes ends the search and counts as no GOAWAY.
        if (bytes.size() < 9 + len) break;
        // The GOAWAY payload starts at byte 9 with the last stream id (9 to 12), followed by the
        // error code (13 to 16). The check for 8 payload bytes keeps these reads inside the frame.
        // Bytes 00 00 00 0b there give 11, which is kCalm.
        if (u(3) == 0x7 && len >= 8) return u(13) << 24 | u(14) << 16 | u(15) << 8 | u(16);
        bytes.remove_prefix(9 + len);
    }
    return std::nullopt;
}

std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// HPACK for GET / and POST / from the static table, with ":authority: 127.0.0.1".
const std::string kGetRoot = "\x82\x84\x86\x01\x09" "127.0.0.1";
// Differs from kGetRoot in the first byte alone: static index 3 is POST, index 2 is GET. The
// authority is a literal that is not entered into the dynamic table, so the table stays empty
// after either block. The string is split after \x09 because a hex escape would otherwise swallow
// the digits of the address.
const std::string kPostRoot = "\x83\x84\x86\x01\x09" "127.0.0.1";
constexpr std::uint8_t kEndStream = 0x1, kEndHeaders = 0x4;

TEST(H2Session, RequestsBecomeTheMessagesOfHttp1) {
    Pair p;
    // The body makes this stream end with a DATA frame, while the next request ends with its
    // HEADERS. A message is handed over at the end of its stream, hence the swapped order below.
    p.client.request("POST", "/form?a=1", {{"cookie", "a=1"}, {"cookie", "b=2"}, {"x-one", "1"}}, "x=1&y=2");
    p.client.request("BREW", "/pot");
    p.pump();
    ASSERT_EQ(p.requests.size(), 2u);
    // The body-less request ended first.
    http::Request post(std::move(p.requests[1].second));
    EXPECT_EQ(post.method(), http::Verb::post);
    EXPECT_EQ(post.target(), "/form?a=1");
    EXPECT_EQ(post.path(), "/form");
    EXPECT_EQ(post.query(), "a=1");
    EXPECT_EQ(post.header("Host"), "127.0.0.1");  // from :authority
    EXPECT_EQ(post.header("X-One"), "1");
    EXPECT_EQ(post.message().body(), "x=1&y=2");
    // Cookies split into several fields, as HTTP/2 clients send them, are all seen.
    EXPECT_EQ(http::parse_cookies(post), (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));

    http::Request brew(std::move(p.requests[0].second));
    // A method outside the Verb list is not refused: the verb reads as unknown and the original
    // text stays available in method_string().
    EXPECT_EQ(brew.method(), http::Verb::unknown);
    EXPECT_EQ(brew.message().method_string(), "BREW");
}

TEST(H2Session, AnswersAsTheRouterMadeThem) {
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/sorvik_h2_file_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string big(200 * 1024 + 7, 'z');  // past the client's initial window
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // a handler opens it.
    std::ofstream(tmpl, std::ios::binary) << big;

    http::Router r;
    r.route("/page", http::get([](http::Request&) { return http::Response::text(http::Status::ok, "hello"); }));
    r.route("/old", http::get([](http::Request&) { return *http::Response::redirect("/new"); }));
    // Connection, Transfer-Encoding and Keep-Alive describe an HTTP/1.1 connection and are not
    // allowed in HTTP/2, so the session has to drop them. The two Set-Cookie fields must both
    // survive.
    r.route("/hop", http::get([](http::Request&) {
                auto res = http::Response::text(http::Status::ok, "x");
                res.set_header(http::Field::connection, "close");
                res.set_header(http::Field::transfer_encoding, "chunked");
                res.set_header("Keep-Alive", "timeout=5");
                res.add_header("Set-Cookie", "a=1");
                res.add_header("Set-Cookie", "b=2");
                return res;
            }));
    // Capturing by reference is fine here because `tmpl` outlives every pump() that can run this
    // handler.
    r.route("/file", http::get([&](http::Request&) {
                http::FileBody body;
                boost::system::error_code ec;
                body.open(tmpl, boost::beast::file_mode::scan, ec);
                http::Response res(http::Status::ok);
                res.set_file(std::move(body));
                return res;
            }));
    r.route("/empty", http::get([](http::Request&) { return http::Response(http::Status::no_content); }));

    struct Case {
        std::string method, path;
        unsigned status;
        std::string body;
        // nullopt means the field must be absent, as for 204, which is different from a length of
        // "0".
        std::optional<std::string> length;
        // Separates an answer that ends with its HEADERS frame from one that sends DATA: HEAD
        // keeps the content-length of the GET answer but must produce no DATA frame.
        bool data;  // DATA frames expected
        test_h2::Headers headers;
    };
    const std::vector<Case> cases = {
        {"GET", "/page", 200, "hello", "5", true, {{"content-type", "text/plain; charset=utf-8"}}},
        {"HEAD", "/page", 200, "", "5", false, {{"content-type", "text/plain; charset=utf-8"}}},
        {"POST", "/page", 405, "", "0", false, {{"allow", "GET,HEAD"}}},
        {"GET", "/old", 307, "", "0", false, {{"location", "/new"}}},
        {"GET", "/missing", 404, "", "0", false, {}},
        {"GET", "/hop", 200, "x", "1", true, {{"set-cookie", "a=1, b=2"}}},
        {"GET", "/file", 200, big, std::to_string(big.size()), true, {}},
        {"HEAD", "/file", 200, "", std::to_string(big.size()), false, {}},
        {"GET", "/empty", 204, "", std::nullopt, false, {}},
    };
    Pair p;
    p.handler = std::move(r).into_handler();
    std::vector<std::int32_t> ids;
    // All requests are queued before the first pump(), so the answers share one connection and the
    // large file has to wait for window updates while other streams finish.
    for (const auto& c : cases) ids.push_back(p.client.request(c.method, c.path));
    p.pump();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& a = p.client.answers[ids[i]];
        SCOPED_TRACE(c.method + " " + c.path);
        EXPECT_TRUE(a.closed);
        // Code 0 means the stream ended normally and was not cut off by a reset.
        EXPECT_EQ(a.reset_code, 0u);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.body);
        EXPECT_EQ(a.header("content-length"), c.length);
        EXPECT_EQ(a.data_frames > 0, c.data);
        for (const auto& [name, value] : c.headers) EXPECT_EQ(a.header(name), value) << name;
        // Checked for every case, not just /hop, so a connection header added by the session
        // itself would show up too.
        for (auto hop : {"connection", "transfer-encoding", "keep-alive"}) EXPECT_FALSE(a.header(hop)) << hop;
    }
    std::remove(tmpl);
}

TEST(H2Session, StreamsAreAnsweredInAnyOrderAndResetOnesAreDropped) {
    Pair p;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(p.client.request("GET", "/n/" + std::to_string(i)));
    p.pump();
    ASSERT_EQ(p.requests.size(), 20u);
    // A stream counts as busy from its arrival until it is answered or reset; here nothing has
    // been answered yet.
    EXPECT_EQ(p.server->busy_streams(), 20u);
    // The client gives up on the first stream before it is answered.
    nghttp2_submit_rst_stream(p.client.raw(), NGHTTP2_FLAG_NONE, ids[0], NGHTTP2_CANCEL);
    // Lets the server see the reset first, so the respond() for that stream below comes when the
    // stream is already gone.
    p.pump();
    // Answers from the newest stream to the oldest. The list still holds the reset stream, and
    // answering it must neither send anything nor disturb the others.
    for (auto it = p.requests.rbegin(); it != p.requests.rend(); ++it)
        p.server->respond(it->first, http::Response::text(http::Status::ok, std::string(it->second.target())));
    p.pump();
    EXPECT_EQ(p.server->busy_streams(), 0u);
    // Status 0 shows that no response headers arrived for the stream.
    EXPECT_EQ(p.client.answers[ids[0]].status, 0u);
    for (int i = 1; i < 20; ++i) EXPECT_EQ(p.client.answers[ids[i]].body, "/n/" + std::to_string(i));
    EXPECT_TRUE(p.server->alive());
}

TEST(H2Session, BodyOverTheBoundIsAnswered400WithoutTheHandler) {
    Pair p;
    // One byte over the bound, next to a body of exactly the bound on the same connection: the
    // limit is inclusive, and breaking it costs the one stream and not the connection.
    auto big = p.client.request("POST", "/up", {}, std::string(http::h2::kMaxRequestBody + 1, 'b'));
    auto fits = p.client.request("POST", "/up", {}, std::string(http::h2::kMaxRequestBody, 'b'));
    p.pump();
    EXPECT_EQ(p.client.answers[big].status, 400u);
    EXPECT_EQ(p.client.answers[big].body, "Bad Request");
    ASSERT_EQ(p.requests.size(), 1u);
    EXPECT_EQ(p.requests[0].first, fits);
    EXPECT_EQ(p.requests[0].second.body().size(), http::h2::kMaxRequestBody);
}

TEST(H2Session, StreamsOverTheBoundAreRefused) {
    Pair p(1000);  // the client does not hold back before it sees the server's SETTINGS
    for (int i = 0; i < 150; ++i) p.client.request("GET", "/");
    p.pump();
    // Nothing is answered in this test, so accepted streams stay open and keep their places. That
    // is what makes the later requests hit the limit.
    EXPECT_EQ(p.requests.size(), std::size_t(http::h2::kMaxConcurrentStreams));
    int refused = 0;
    for (auto& [id, a] : p.client.answers) refused += a.closed && a.reset_code == kRefusedStream;
    // 150 requests less the 100 streams that are let in.
    EXPECT_EQ(refused, 50);
    EXPECT_TRUE(p.server->alive());
}

TEST(H2Session, FloodsAndMalformedFramesEndTheConnection) {
    // A PING payload is exactly 8 bytes, so one frame is 17 bytes and 1000 of them are 17000.
    const std::string ping = frame(0x6, 0, 0, std::string(8, '\0'));
    // Sent without END_STREAM, so stream 1 stays open and the empty DATA frames that follow are
    // legal one by one; their number is what breaks the bound.
    const std::string open_post = frame(0x1, kEndHeaders, 1, kPostRoot);
    std::string rapid_reset;
    // Client streams have odd ids, so this runs 1, 3, ... 1999 and makes 1000 pairs of request and
    // reset. The lengths passed to std::string here and below are needed because the payloads
    // contain zero bytes.
    for (std::uint32_t id = 1; id < 2 * 1000; id += 2)
        rapid_reset += frame(0x1, kEndHeaders | kEndStream, id, kGetRoot) + frame(0x3, 0, id, std::string("\0\0\0\x8", 4));
    // A 4000-byte header entered into the dynamic table once, then referenced by one
    // byte each: 100 references decode to far more than the header-list bound.
    const std::string bomb = frame(0x1, kEndHeaders | kEndStream, 1,
                                   kGetRoot + "\x40\x01x\x7f\xa1\x1e" + std::string(4000, 'v') + repeat("\xbe", 100));

    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::uint32_t> goaway;  // nullopt: the connection goes on
    };
    // In the bomb, \x7f\xa1\x1e is a length: 127 + 33 + 30 * 128 = 4000. \xbe is 0x80 + 62, the
    // first dynamic entry after the 61 static ones, so about 4 KB on the wire decode to over 400
    // KB. Each reset pair has the same size, so a tenth of rapid_reset is exactly 100 whole pairs.
    // The last two cases guard against bounds so tight that they would hit normal clients.
    const std::vector<Case> cases = {
        {"ping flood", repeat(ping, 1000), kCalm},
        {"settings flood", repeat(frame(0x4, 0, 0), 1000), kCalm},
        {"empty data frames", open_post + repeat(frame(0x0, 0, 1), 1000), kCalm},
        {"rapid reset", rapid_reset, kInternalError},  // the library's own rate limit
        {"hpack bomb", bomb, kCalm},
        {"priority flood", repeat(frame(0x2, 0, 3, std::string("\0\0\0\x1\x10", 5)), 5000), kCalm},
        {"data on stream 0", frame(0x0, 0, 0, "x"), kProtocolError},
        {"broken header block", frame(0x1, kEndHeaders | kEndStream, 1, "\xff\xff\xff\xff"), kCompressionError},
        {"ordinary pings", repeat(ping, 50), std::nullopt},
        {"ordinary resets", rapid_reset.substr(0, rapid_reset.size() / 10), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback drops the requests, so no stream is answered and the outcome depends on the
        // incoming frames alone.
        auto s = Session::create([](std::int32_t, http::Message) {}).value();
        const std::string bytes = test_h2::preface() + c.bytes;
        bool ok = true;
        // Feeding stops once receive() returns false. The 4096-byte steps also split frames: 4096
        // is no multiple of 17, so pings are cut in the middle.
        for (std::size_t at = 0; at < bytes.size() && ok; at += 4096)  // as socket reads would come
            ok = s->receive(std::span(bytes).subspan(at, std::min<std::size_t>(4096, bytes.size() - at)));
        std::string out;
        s->take_output(out, 1 << 24);
        EXPECT_EQ(goaway_code(out), c.goaway);
        EXPECT_EQ(s->alive(), !c.goaway);
    }
    // Not the client preface at all.
    auto s = Session::create([](std::int32_t, http::Message) {}).value();
    // As long as the real 24-byte preface but with XX in place of SM, so the session has to
    // compare the content and not just the length.
    EXPECT_FALSE(s->receive(std::string_view("PRI * HTTP/2.0\r\n\r\nXX\r\n\r\n")));
}

TEST(H2Session, UpgradedRequestIsAnsweredAsStreamOne) {
    for (bool head : {false, true}) {
        SCOPED_TRACE(head ? "HEAD" : "GET");
        test_h2::Peer client;
        // Both sides must be told whether the request was HEAD: it was sent over HTTP/1.1, so no
        // HEADERS frame on stream 1 carries the method.
        client.upgraded(head);
        auto server = Session::upgrade([](std::int32_t, http::Message) {}, test_h2::Peer::settings_payload(), head)
                          .value();
        // Stream 1 is already open and waiting for its answer before a single HTTP/2 byte has been
        // exchanged.
        EXPECT_EQ(server->busy_streams(), 1u);
        // The answer is given before the client's preface has come in, so the session has to hold
        // it until it can be sent.
        server->respond(1, http::Response::text(http::Status::ok, "upgraded"));
        for (int i = 0; i < 10; ++i) {
            auto out = client.output();
            if (!out.empty()) server->receive(out);
            std::string back;
            server->take_output(back);
            client.input(back);
        }
        const auto& a = client.answers[1];
        EXPECT_EQ(a.status, 200u);
        EXPECT_EQ(a.header("content-length"), "8");
        EXPECT_EQ(a.body, head ? "" : "upgraded");
        // The HEAD answer still announces the 8 bytes of "upgraded" but sends no DATA frame.
        EXPECT_EQ(a.data_frames, head ? 0 : 1);
    }
}

TEST(H2Upgrade, OnlyAnH2cUpgradeWithOneValidSettingsFieldSwitches) {
    // SETTINGS_MAX_CONCURRENT_STREAMS = 100, SETTINGS_INITIAL_WINDOW_SIZE = 65535.
    const std::string b64 = "AAMAAABkAAQAAP__";
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        unsigned version;
        bool switches;
    };
    // The Upgrade field is a list of tokens compared without regard to case, so "websocket, H2C"
    // counts. HTTP/1.0, a missing or repeated HTTP2-Settings field, and text that is not base64url
    // all leave the connection on HTTP/1.1.
    const std::vector<Case> cases = {
        {{{"Upgrade", "h2c"}, {"HTTP2-Settings", b64}}, 11, true},
        {{{"Upgrade", "websocket, H2C"}, {"HTTP2-Settings", b64}}, 11, true},
        {{{"Upgrade", "h2c"}, {"HTTP2-Settings", ""}}, 11, true},  // an empty payload: defaults
        {{{"Upgrade", "h2c"}, {"HTTP2-Settings", b64}}, 10, false},
        {{{"Upgrade", "h2"}, {"HTTP2-Settings", b64}}, 11, false},
        {{{"Upgrade", "h2c"}}, 11, false},
        {{{"Upgrade", "h2c"}, {"HTTP2-Settings", b64}, {"HTTP2-Settings", b64}}, 11, false},
        {{{"Upgrade", "h2c"}, {"HTTP2-Settings", "AAMA!AAB"}}, 11, false},
        {{{"HTTP2-Settings", b64}}, 11, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        http::Message msg;
        msg.version(c.version);
        // insert() adds a field where set() would replace it, which the case with two
        // HTTP2-Settings fields depends on.
        for (const auto& [n, v] : c.fields) msg.insert(n, v);
        auto got = http::h2::upgrade_settings(msg);
        EXPECT_EQ(got.has_value(), c.switches) << "case " << i;
    }
    // Two settings of 6 bytes each, a 2-byte id and a 4-byte value: id 3 = 0x64 (100), id 4 =
    // 0xffff (65535). The final "__" is base64url for the last bits of ff ff.
    EXPECT_EQ(http::h2::decode_settings(b64), std::string("\0\x3\0\0\0\x64\0\x4\0\0\xff\xff", 12));
    // Padding may be present or left out. Two bytes are no whole setting, so decode_settings()
    // checks the encoding and not the 6-byte layout.
    EXPECT_EQ(http::h2::decode_settings("AAM="), std::string("\0\x3", 2));
    EXPECT_EQ(http::h2::decode_settings("AAM"), std::string("\0\x3", 2));
    // A single character holds 6 bits and cannot make a byte; + and / belong to ordinary base64
    // and not to the URL alphabet; padding may stand only at the end.
    for (auto bad : {"A", "AA+A", "AA/A", "A==A"}) EXPECT_FALSE(http::h2::decode_settings(bad)) << bad;
}

TEST(H2Limits, FrameBudgetRefillsUpToItsBurst) {
    using namespace std::chrono_literals;
    const auto t0 = http::h2::Clock::time_point{} + 1h;
    // A burst of 3 frames, refilled at 2 a second. The time is passed in, so the test does not
    // have to sleep.
    http::h2::FrameBudget b(3, 2, t0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.take(t0));
    EXPECT_FALSE(b.take(t0));
    // Half a second at 2 a second earns exactly one frame, so the next take at the same instant
    // fails again.
    EXPECT_TRUE(b.take(t0 + 500ms));  // 2 a second
    EXPECT_FALSE(b.take(t0 + 500ms));
    // Nearly two hours of refill would be about 14400 frames, but the budget is capped at its
    // burst of 3. The loop ends because the time stays fixed while frames are taken.
    int after_an_hour = 0;
    while (b.take(t0 + 2h)) ++after_an_hour;
    EXPECT_EQ(after_an_hour, 3);
}

}  // namespace
