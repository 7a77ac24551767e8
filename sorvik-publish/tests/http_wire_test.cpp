// The bytes of HTTP/1.x answers on the wire: status line, header fields in the order the
// handler set them, the Connection and Content-Length fields the connection adds, the
// body; on kept-alive connections, in HTTP/1.0 and when the connection ends; for answers
// made on the connection's thread and for answers finished on another thread.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/later.hpp"
#include "sorvik-publish/src/http/server.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"

namespace {

namespace net = boost::asio;
using http::Field;
using http::Response;
using http::Status;

// Raw request bytes go to a loopback server and the answers are compared byte for byte. The server
// starts on the first call of wire_server(), serves the routes of wire_handler() from a detached
// thread and is shared by the tests. Each case opens its own Raw connection, writes a request and
// reads exactly as many bytes as the expected answer has. Handlers either return a complete
// Response or defer it through http::Later, which another thread finishes. The runtime is released
// from its owner and never destroyed, because the detached server may use it until the process
// exits.
utils::Runtime& test_runtime() {
    static utils::Runtime* rt = utils::Runtime::create(2).value().release();
    return *rt;
}

Response hello() { return Response::text(Status::ok, "hello world"); }

// Far more than a socket takes at once, with no two neighbouring stretches alike.
std::string long_body() {
    std::string out;
    // The size is tested before each append, so the text ends a few bytes past 12 MiB
    // (12,582,912). It runs "0,1,2,...", which makes a lost, repeated or shifted block change the
    // bytes.
    for (int i = 0; out.size() < (12u << 20); ++i) out += std::to_string(i) + ',';
    return out;
}

// Every kind of answer the cases below ask for, by path.
http::Handler wire_handler() {
    http::Router r;
    r.route("/hello", http::get([](http::Request&) { return hello(); }));
    r.route("/cookies", http::get([](http::Request&) {
        Response res = Response::text(Status::ok, "c");
        // Both cookies must reach the wire as separate fields, in this order and each with its own
        // spelling of the name.
        res.add_header("Set-Cookie", "a=1");
        res.add_header("set-cookie", "b=2; Path=/");
        // The blanks around the value are not expected on the wire: the case wants "X-Extra:
        // padded".
        res.set_header("X-Extra", "  padded  ");
        return res;
    }));
    // The result is dereferenced unchecked, so the target has to be one that redirect() accepts.
    r.route("/redirect", http::get([](http::Request&) { return *Response::redirect("/there?x=1"); }));
    r.route("/empty", http::get([](http::Request&) { return Response(Status::no_content); }));
    r.route("/teapot", http::get([](http::Request&) { return Response::text(Status(418), "short and stout"); }));
    // Fields the connection itself manages, set by a handler.
    r.route("/says-close", http::get([](http::Request&) {
        Response res = hello();
        // The client's wish decides here: the case expects plain kHello and an open connection
        // when the client keeps it alive, and a close only when the client asks for one too.
        res.set_header(Field::connection, "close");
        return res;
    }));
    r.route("/wrong-length", http::get([](http::Request&) {
        Response res = hello();
        res.set_header(Field::content_length, "99");
        return res;
    }));
    r.route("/upgrade-token", http::get([](http::Request&) {
        Response res = hello();
        // Unlike "close" above, this token is expected to reach the client unchanged.
        res.set_header(Field::connection, "upgrade");
        return res;
    }));
    // Finished on another thread, as page renders are.
    r.route("/later", http::get([](http::Request&) {
        // The handler and the thread each hold a reference, so the Later outlives whichever of
        // them lets go first.
        auto later = std::make_shared<http::Later>();
        std::thread([later] {
            // The pause normally lets the handler return its deferred response first, so that the
            // answer is finished while the connection is already waiting for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Response res = hello();
            res.set_header(Field::content_type, "text/html; charset=utf-8");
            later->finish(std::move(res));
        }).detach();
        return Response::deferred(later);
    }));
    r.route("/later-long", http::get([](http::Request&) {
        auto later = std::make_shared<http::Later>();
        std::thread([later] { later->finish(Response::text(Status::ok, long_body())); }).detach();
        return Response::deferred(later);
    }));
    return std::move(r).into_handler();
}

unsigned short wire_server() {
    // A function-local static is initialised once, even with concurrent callers, so later calls
    // get the port of the same running server.
    static unsigned short port = [] {
        // Port 0 lets the system pick a free port. It must be read back before the listener is
        // moved into the thread.
        auto listener = http::Listener::bind(test_runtime(), http::parse_socket_addr("127.0.0.1:0").value());
        EXPECT_TRUE(listener.has_value());
        unsigned short p = listener->local_endpoint().port();
        // The lambda is mutable because a captured listener would otherwise be const when serve()
        // is called on it.
        std::thread([l = std::move(*listener)]() mutable { (void)l.serve(wire_handler()); }).detach();
        return p;
    }();
    return port;
}

// A raw connection: sends bytes as given, reads bytes as they come.
class Raw {
public:
    Raw() : socket_(io_) {
        socket_.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), wire_server()));
        // After ten seconds of silence recv() returns -1, so read() gives back a short string and
        // ended() gives false instead of hanging the test.
        timeval tv{10, 0};
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    void send(const std::string& bytes) { net::write(socket_, net::buffer(bytes)); }
    // Reads `n` bytes, or fewer when the server ends the connection first.
    std::string read(std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        // One recv() may deliver only part of an answer, so the loop collects pieces until n bytes
        // are there. End of stream (0) and error or timeout (-1) both stop it, and the shortened
        // string then fails the caller's comparison.
        while (got < n) {
            ssize_t k = ::recv(socket_.native_handle(), out.data() + got, n - got, 0);
            if (k <= 0) break;
            got += std::size_t(k);
        }
        out.resize(got);
        return out;
    }
    // True when the server has ended the connection (nothing more arrives).
    bool ended() {
        char c;
        // Only an orderly end of the stream yields 0. A surplus byte yields 1 and a timeout -1, so
        // both count as not ended. The call consumes the byte it finds, so use it after the whole
        // answer has been read.
        return ::recv(socket_.native_handle(), &c, 1, 0) == 0;
    }

private:
    net::io_context io_;
    net::ip::tcp::socket socket_;
};

std::string get(const std::string& target, const std::string& version = "HTTP/1.1", const std::string& extra = "") {
    // Whatever is passed as `extra` must be complete field lines, each ending in CRLF, because the
    // last CRLF here is the empty line that closes the head.
    return "GET " + target + " " + version + "\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

const std::string kHello =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n\r\nhello world";

struct WireCase {
    const char* name;
    std::string request;
    // Its length also sets how many bytes are read.
    std::string answer;
    bool ends;  // the server ends the connection after the answer
};

TEST(HttpWire, AnswersAreTheExpectedBytes) {
    // HTTP/1.1 keeps a connection unless told to close, HTTP/1.0 closes it unless told to keep it,
    // so the "ends" values differ for the same path. The HEAD rows expect Content-Length 11 with
    // no body after it; a body sent anyway would be read as the start of the second answer.
    const WireCase cases[] = {
        {"kept alive", get("/hello"), kHello, false},
        {"head", "HEAD /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n\r\n", false},
        {"client closes", get("/hello", "HTTP/1.1", "Connection: close\r\n"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
         "11\r\n\r\nhello world",
         true},
        {"http/1.0", get("/hello", "HTTP/1.0"),
         "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n\r\nhello world", true},
        {"http/1.0 kept alive", get("/hello", "HTTP/1.0", "Connection: keep-alive\r\n"),
         "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: keep-alive\r\nContent-Length: "
         "11\r\n\r\nhello world",
         false},
        {"fields in order", get("/cookies"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nSet-Cookie: a=1\r\nset-cookie: b=2; "
         "Path=/\r\nX-Extra: padded\r\nContent-Length: 1\r\n\r\nc",
         false},
        {"redirect", get("/redirect"), "HTTP/1.1 307 Temporary Redirect\r\nLocation: /there?x=1\r\nContent-Length: 0\r\n\r\n",
         false},
        {"not found", get("/nowhere"), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false},
        {"no content", get("/empty"), "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", false},
        {"status without reason", get("/teapot"),
         "HTTP/1.1 418 <unknown-status>\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
         "15\r\n\r\nshort and stout",
         false},
        {"handler says close, client keeps alive", get("/says-close"), kHello, false},
        {"handler says close, client closes", get("/says-close", "HTTP/1.1", "Connection: close\r\n"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
         "11\r\n\r\nhello world",
         true},
        {"handler's length replaced", get("/wrong-length"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n\r\nhello world", false},
        {"handler's token kept", get("/upgrade-token"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: upgrade\r\nContent-Length: "
         "11\r\n\r\nhello world",
         false},
        {"finished elsewhere", get("/later"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\n\r\nhello world", false},
        {"finished elsewhere, head", "HEAD /later HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\n\r\n", false},
        {"finished elsewhere, closes", get("/later", "HTTP/1.1", "Connection: close\r\n"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
         "11\r\n\r\nhello world",
         true},
        {"malformed", "GET /hello HTTP/1.1\r\nHost x\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
         "11\r\n\r\nBad Request",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raw conn;
        // A kept-alive connection answers a second request in step after the first.
        const int rounds = c.ends ? 1 : 2;
        for (int i = 0; i < rounds; ++i) {
            conn.send(c.request);
            EXPECT_EQ(conn.read(c.answer.size()), c.answer) << "answer " << i;
        }
        // Kept-alive cases are not probed, since ended() would wait there for the full receive
        // timeout.
        if (c.ends) EXPECT_TRUE(conn.ended());
    }
}

TEST(HttpWire, LongAnswerFinishedElsewhereArrivesWholeOnAKeptAliveConnection) {
    Raw conn;
    const std::string body = long_body();
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    for (int i = 0; i < 2; ++i) {
        conn.send(get("/later-long"));
        // Read after a pause: the rest waits for the reader.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string got = conn.read(answer.size());
        // The size must match before std::mismatch runs below, as it reads the expected text for
        // the whole length of `got`. Comparing with == inside EXPECT_TRUE keeps a failure from
        // printing two strings of 12 MiB.
        ASSERT_EQ(got.size(), answer.size());
        EXPECT_TRUE(got == answer) << "answer " << i << " differs at " << std::mismatch(got.begin(), got.end(), answer.begin()).first - got.begin();
    }
    // A short exchange at the end shows that no stray bytes of the long answers are left in the
    // stream.
    conn.send(get("/hello"));
    EXPECT_EQ(conn.read(kHello.size()), kHello);
}

}  // namespace
