/*
 * Moves bytes between a TCP socket and an h2::Session and has the handler answer each request on
 * another thread. Bytes read go into the session, which calls back into run() when a request is
 * complete; the answer is posted back to the socket's executor and handed to the session. The
 * session and the state flags are used on that one thread, so they need no lock. Steps that may
 * leave the session with output end in flush(), which also decides when the connection closes.
 * Pending handlers hold a shared pointer, which keeps the object alive until the last of them has
 * run.
 */
#include "sorvik-publish/src/http/h2_connection.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <optional>
#include <utility>

#include "base/src/log.hpp"
#include "sorvik-publish/src/http/h2_session.hpp"
#include "sorvik-publish/src/http/later.hpp"

namespace http {

namespace {

namespace net = boost::asio;
using net::ip::tcp;

// Ends with the blank line of the HTTP/1.1 head; the next byte the client reads belongs to an
// HTTP/2 frame.
constexpr std::string_view kSwitching =
    "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n";

// How long a GOAWAY sent for idleness may take to be written.
constexpr auto kGoawayGrace = std::chrono::seconds(5);

class H2Connection : public std::enable_shared_from_this<H2Connection> {
public:
    // The object must be owned by a shared_ptr before start() runs, since start() takes weak and
    // shared pointers to it.
    H2Connection(tcp::socket socket, std::shared_ptr<const Handler> handler, utils::Runtime& runtime)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), runtime_(&runtime), handler_(std::move(handler)) {}

    net::any_io_executor socket_executor() { return socket_.get_executor(); }

    // Runs on the connection's thread.
    void start(std::string received, std::optional<std::pair<Message, std::string>> upgrade) {
        // The session keeps this callback and the connection owns the session, so a shared pointer
        // here would be a cycle that never frees either.
        auto on_request = [weak = weak_from_this()](std::int32_t stream, Message msg) {
            if (auto self = weak.lock()) self->run(stream, std::move(msg));
        };
        // The session learns only the settings and whether the request was HEAD; the request
        // itself goes to run() below.
        auto session = upgrade ? h2::Session::upgrade(on_request, upgrade->second, upgrade->first.method() == Verb::head)
                               : h2::Session::create(on_request);
        if (!session) {
            LOG_DEBUG("sorvik_publish::http", "HTTP/2 session failed: {}", session.error().to_string());
            return close();
        }
        session_ = std::move(*session);
        if (upgrade) {
            // take_output() appends to pending_, so the 101 goes out ahead of the session's first
            // frame.
            pending_ = kSwitching;
            // run() only posts, so the answer reaches the session after start() has returned.
            run(1, std::move(upgrade->first));
        }
        // Must come before the timer is armed: an unset last_activity_ could look like a long idle
        // time on the first tick.
        touch();
        arm_timer();
        // These bytes have already left the socket and would be lost if they were not fed in
        // before the first read.
        if (!received.empty() && !session_->receive(received)) ending_ = true;
        flush();
        if (!ending_) read();
    }

private:
    void touch() { last_activity_ = h2::Clock::now(); }

    void read() {
        // inbuf_ serves one read at a time: the next read starts after receive() has gone through
        // the bytes of the last one.
        socket_.async_read_some(net::buffer(inbuf_),
                                [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                                    self->on_read(ec, n);
                                });
    }

    void on_read(boost::system::error_code ec, std::size_t n) {
        if (closed_) return;
        // The client closing its sending side arrives here as an error too, and ends the
        // connection even with answers still being made.
        if (ec) return close();
        touch();
        if (!session_->receive({inbuf_.data(), n})) {
            // A protocol error or a flood: the GOAWAY goes out, then the connection ends.
            ending_ = true;
            return flush();
        }
        flush();
        read();
    }

    // Writes what the session has to send, one chunk at a time.
    void flush() {
        // pending_ must not change while async_write reads from it. A call made during a write is
        // not lost, because on_write() flushes again.
        if (closed_ || writing_) return;
        const bool ok = session_->take_output(pending_);
        // Closing waits until nothing is left to write, so a queued GOAWAY goes out first.
        if (pending_.empty()) {
            if (!ok || ending_ || !session_->alive()) close();
            return;
        }
        writing_ = true;
        net::async_write(socket_, net::buffer(pending_),
                         [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                             self->on_write(ec);
                         });
    }

    void on_write(boost::system::error_code ec) {
        writing_ = false;
        pending_.clear();
        if (closed_) return;
        if (ec) return close();
        // A finished write counts as activity, so a long download is not taken for an idle
        // connection.
        touch();
        flush();
    }

    // The handler runs on the next connection thread; its answer comes back to this
    // connection's thread.
    void run(std::int32_t stream, Message msg) {
        // self keeps the connection object alive while the handler runs, even if the socket closes
        // meanwhile.
        net::post(runtime_->next_connection_context(), [self = shared_from_this(), stream, msg = std::move(msg)]() mutable {
            Request req(std::move(msg));
            Response res = call_handler(*self->handler_, req);
            auto answer = [self, stream](Response done) {
                net::post(self->socket_.get_executor(), [self, stream, done = std::move(done)]() mutable {
                    // The connection may have closed while the answer was made; the answer is then
                    // dropped.
                    if (self->closed_) return;
                    self->session_->respond(stream, std::move(done));
                    self->flush();
                });
            };
            // A deferred answer is made on another thread and comes back the same way.
            if (res.is_deferred()) return res.take_later()->when_ready(std::move(answer));
            answer(std::move(res));
        });
    }

    // Ends the connection once nothing was read or written for the idle time while no
    // answer was being made (a client that stops reading counts as idle too): a GOAWAY
    // first, then, if that cannot be written within a few seconds, the socket closes.
    void arm_timer() {
        // Activity only updates a time stamp, and a tick each second compares it, so the timer
        // need not be reset on every read and write.
        timer_.expires_after(std::chrono::seconds(1));
        timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (ec || self->closed_) return;
            const auto now = h2::Clock::now();
            if (self->session_->busy_streams() == 0 && now - self->last_activity_ >= h2::kIdleTimeout) {
                if (self->ending_) return self->close();
                self->ending_ = true;
                self->session_->end();
                // Moves the stamp so that the test above holds again after the grace time. With a
                // 60 s timeout and 5 s grace, idleness found at second 100 sets it to 45, and at
                // 105 the difference is 60 again: the ending_ branch closes. A GOAWAY written
                // sooner closes through flush().
                self->last_activity_ = now - h2::kIdleTimeout + kGoawayGrace;
                self->flush();
            }
            // If flush() has just closed the connection, this last wait ends at the closed_ check.
            self->arm_timer();
        });
    }

    // May be called repeatedly. Cancelled operations still run their handlers, which is why those
    // test closed_ or the error first.
    void close() {
        if (closed_) return;
        closed_ = true;
        timer_.cancel();
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    // Not owned: the runtime must outlive the connection.
    utils::Runtime* runtime_;
    std::shared_ptr<const Handler> handler_;
    std::unique_ptr<h2::Session> session_;
    std::array<char, 16 * 1024> inbuf_{};
    // Bytes being written; they belong to the running async_write while writing_ is set.
    std::string pending_;
    h2::Clock::time_point last_activity_;
    bool writing_ = false;
    // Once set, flush() closes the connection as soon as no output is left.
    bool ending_ = false;
    bool closed_ = false;
};

}  // namespace

void start_h2_connection(tcp::socket socket, std::shared_ptr<const Handler> handler, utils::Runtime& runtime,
                         std::string received) {
    auto c = std::make_shared<H2Connection>(std::move(socket), std::move(handler), runtime);
    // Runs start() at once if the caller is already on the socket's thread, otherwise posts it
    // there.
    net::dispatch(c->socket_executor(), [c, received = std::move(received)]() mutable {
        c->start(std::move(received), std::nullopt);
    });
}

void start_h2_upgrade(tcp::socket socket, std::shared_ptr<const Handler> handler, utils::Runtime& runtime,
                      std::string received, Message request, std::string settings) {
    auto c = std::make_shared<H2Connection>(std::move(socket), std::move(handler), runtime);
    net::dispatch(c->socket_executor(), [c, received = std::move(received), request = std::move(request),
                                         settings = std::move(settings)]() mutable {
        c->start(std::move(received), std::make_pair(std::move(request), std::move(settings)));
    });
}

}  // namespace http
