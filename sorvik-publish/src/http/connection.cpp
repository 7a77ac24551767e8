#include "sorvik-publish/src/http/connection.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "sorvik-publish/src/http/h2_connection.hpp"
#include "sorvik-publish/src/http/h2_limits.hpp"
#include "sorvik-publish/src/http/h2_message.hpp"
#include "sorvik-publish/src/http/later.hpp"
#include "sorvik-publish/src/http/wire_answer.hpp"

namespace http {

namespace {

namespace beast = boost::beast;
namespace bh = boost::beast::http;
namespace net = boost::asio;

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kWriteTimeout = std::chrono::seconds(300);
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
// The request head, the same bound as an HTTP/2 header list.
constexpr std::uint32_t kHeaderLimit = std::uint32_t(h2::kMaxHeaderList);
constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// Answers being made on other threads, over all connections; at most this many, the
// thread that finishes one writes it (see send_ready).
std::atomic<int> g_answers_made_elsewhere{0};
constexpr int kFewAnswers = 2;

// The answer when memory ran out on the way (also when it took a page's answer before
// it reached its connection), fixed so that sending it needs none. The connection then ends; what the client sent is read away first, so that closing does
// not reset the connection before the client has read the answer.
void answer_out_of_memory(int fd, bool head_only) noexcept {
    static constexpr std::string_view kGet =
        "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 21\r\nConnection: close\r\n\r\nInternal Server Error";
    static constexpr std::string_view kHead = kGet.substr(0, kGet.size() - 21);
    const std::string_view answer = head_only ? kHead : kGet;
    [[maybe_unused]] const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::array<char, 4096> sink;
    for (int i = 0; i < 16 && ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) > 0; ++i) {
    }
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(net::ip::tcp::socket socket, std::shared_ptr<const Handler> handler, utils::Runtime& runtime)
        : stream_(std::move(socket)), timer_(stream_.get_executor()), handler_(std::move(handler)), runtime_(&runtime) {}

    // A page whose answer never came back (memory ran out on the thread that finished it,
    // or the pool ended first) leaves its client the fixed 500 rather than a connection
    // closed without a word.
    ~Connection() {
        if (!page_awaited_) return;
        g_answers_made_elsewhere.fetch_sub(1, std::memory_order_relaxed);
        if (stream_.is_open()) answer_out_of_memory(stream_.native_handle(), head_only_);
    }

    void start() {
        step([&] {
            net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
                self->step([&] { self->sniff(); });
            });
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    // Runs one step of the connection. Memory can run out anywhere while page renders
    // share the address space; then this connection ends instead of the exception
    // leaving the thread's loop, which would drop the connection without a word.
    template <class F>
    void step(F&& f) noexcept {
        try {
            f();
        } catch (const std::bad_alloc&) {
            out_of_memory();
        }
    }

    // Answers the fixed 500, unless part of an answer is already on its way, and ends
    // the connection.
    void out_of_memory() noexcept {
        page_awaited_ = false;
        if (!stream_.is_open()) return;
        const int fd = stream_.native_handle();
        if (answer_on_wire_)
            ::shutdown(fd, SHUT_RDWR);
        else
            answer_out_of_memory(fd, head_only_);
    }

    // Time-outs: reading a request and writing an answer each have a deadline, while a
    // page is being made there is none. Moving the deadline only records it; the timer
    // wakes at the deadline it was set for and then either ends the connection or sets
    // itself for the recorded one. So a request touches the shared timer queue only
    // when its deadline comes earlier than the one the timer waits for.
    void expires_after(Clock::duration d) {
        deadline_ = Clock::now() + d;
        if (!timer_armed_ || timer_at_ > deadline_) arm_timer();
    }
    void expires_never() { deadline_ = Clock::time_point::max(); }

    void arm_timer() {
        timer_armed_ = true;
        timer_at_ = deadline_;
        timer_.expires_at(timer_at_);
        // The timer does not keep the connection alive; its destruction cancels the wait.
        timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            if (ec == net::error::operation_aborted) return;
            if (auto self = weak.lock()) self->step([&] { self->on_timer(); });
        });
    }

    void on_timer() {
        timer_armed_ = false;
        if (deadline_ == Clock::time_point::max()) return;
        if (Clock::now() < deadline_) return arm_timer();
        // Pending reads and writes end with an error, which ends the connection.
        beast::error_code ignored;
        stream_.close(ignored);
    }

    // A connection handed over to HTTP/2 leaves its time-outs behind.
    net::ip::tcp::socket release_socket() {
        expires_never();
        timer_.cancel();
        return std::move(stream_);
    }

    // Reads until the first bytes either are the HTTP/2 client preface (the connection
    // goes over to HTTP/2) or cannot be (HTTP/1.1 parses what was read).
    void sniff() {
        expires_after(kIdleTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->step([&] { self->on_sniff(ec, n); });
        });
    }

    void on_sniff(beast::error_code ec, std::size_t n) {
        if (ec) return close();
        buffer_.commit(n);
        const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t k = std::min(seen.size(), kPreface.size());
        if (seen.substr(0, k) != kPreface.substr(0, k)) return read();
        if (seen.size() < kPreface.size()) return sniff();
        start_h2_connection(release_socket(), handler_, *runtime_, std::string(seen));
    }

    void read() {
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        parser_->header_limit(kHeaderLimit);
        expires_after(kIdleTimeout);
        bh::async_read(stream_, buffer_, *parser_,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->step([&] { self->on_read(ec); });
                       });
    }

    void on_read(beast::error_code ec) {
        expires_never();
        if (ec) {
            // A malformed request gets a 400 and the connection ends; anything else
            // (the peer closed, a time-out, a reset) just ends it.
            if (ec.category() == bh::make_error_code(bh::error::bad_target).category() &&
                ec != bh::error::end_of_stream) {
                Response bad = Response::text(Status::bad_request, "Bad Request");
                send(std::move(bad), false, false, 11);
            } else {
                close();
            }
            return;
        }
        if (auto settings = h2::upgrade_settings(parser_->get())) {
            const std::string_view rest(static_cast<const char*>(buffer_.data().data()), buffer_.size());
            return start_h2_upgrade(release_socket(), handler_, *runtime_, std::string(rest), parser_->release(),
                                    std::move(*settings));
        }
        head_only_ = parser_->get().method() == Verb::head;
        Request req(parser_->release());
        const bool head = req.method() == Verb::head;
        const bool keep_alive = req.message().keep_alive();
        const unsigned version = req.message().version();
        Response res = call_handler(*handler_, req);
        if (res.is_deferred()) {
            // Made on another thread, which sends it once finished (see send_ready).
            g_answers_made_elsewhere.fetch_add(1, std::memory_order_relaxed);
            page_awaited_ = true;
            res.take_later()->when_ready([self = shared_from_this(), head, keep_alive, version](Response done) {
                self->page_awaited_ = false;
                const bool few = g_answers_made_elsewhere.fetch_sub(1, std::memory_order_relaxed) <= kFewAnswers;
                // Nothing of this connection is in flight while its page is made, so the
                // finishing thread may also end it when memory runs out here.
                self->step([&] { self->send_ready(std::move(done), head, keep_alive, version, few); });
            });
            return;
        }
        send(std::move(res), head, keep_alive, version);
    }

    template <class Body, class... Args>
    bh::response<Body> make_message(Response& res, bool keep_alive, unsigned version, Args&&... body) {
        bh::response_header<> head;
        static_cast<bh::fields&>(head) = res.release_headers();
        head.result(res.status());
        head.version(version);
        bh::response<Body> msg(std::move(head), std::forward<Args>(body)...);
        msg.keep_alive(keep_alive);
        msg.prepare_payload();
        return msg;
    }

    void send(Response res, bool head_only, bool keep_alive, unsigned version) {
        if (answer_.take(res, head_only, keep_alive, version)) return write_answer();
        if (auto* text = std::get_if<std::string>(&res.body())) {
            auto msg = make_message<bh::string_body>(res, keep_alive, version, std::move(*text));
            if (head_only) return write(bh::response<bh::empty_body>(std::move(msg.base())));
            return write(std::move(msg));
        }
        auto msg = make_message<FileBodyType>(res, keep_alive, version, std::move(std::get<FileBody>(res.body())));
        if (head_only) return write(bh::response<bh::empty_body>(std::move(msg.base())));
        write(std::move(msg));
    }

    // Sends an answer finished on another thread. While it is made this connection has
    // no read or write in flight and its deadline is off, so the finishing thread may
    // write to the socket itself, without waiting for this connection's thread to wake:
    // as much of a text answer as the socket takes at once. The connection's thread then
    // writes what is left, with the write deadline, and reads the next request. That
    // saves a wake-up when few answers are being made; with many, the connection
    // threads are awake anyway and write several answers for each time they wake, so
    // the finishing thread only hands the answer over (`direct` false).
    void send_ready(Response res, bool head_only, bool keep_alive, unsigned version, bool direct) {
        if (head_only || !direct || !answer_.take(res, head_only, keep_alive, version)) {
            net::post(stream_.get_executor(), [self = shared_from_this(), head_only, keep_alive, version,
                                               res = std::move(res)]() mutable {
                self->step([&] { self->send(std::move(res), head_only, keep_alive, version); });
            });
            return;
        }
        beast::error_code failed;
        const int fd = stream_.native_handle();
        answer_on_wire_ = true;
        while (!answer_.done()) {
            const auto buffers = answer_.pending();
            std::array<iovec, 2> iov{};
            std::size_t len = 0;
            for (std::size_t i = 0; i < buffers.size(); ++i) {
                iov[i].iov_base = const_cast<void*>(buffers[i].data());
                iov[i].iov_len = buffers[i].size();
                len += buffers[i].size();
            }
            msghdr mh{};
            mh.msg_iov = iov.data();
            mh.msg_iovlen = iov.size();
            const ssize_t sent = ::sendmsg(fd, &mh, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    failed = beast::error_code(errno, boost::system::system_category());
                break;
            }
            answer_.consume(std::size_t(sent));
            if (std::size_t(sent) < len) break;
        }
        net::post(stream_.get_executor(), [self = shared_from_this(), failed] {
            self->step([&] {
                if (failed || self->answer_.done()) return self->answer_written(failed);
                self->write_answer();
            });
        });
    }

    // Writes what is left of `answer_` under the write deadline.
    void write_answer() {
        expires_after(kWriteTimeout);
        answer_on_wire_ = true;
        net::async_write(stream_, answer_.pending(), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->step([&] { self->answer_written(ec); });
        });
    }

    void answer_written(beast::error_code ec) {
        const bool close_after = answer_.close_after();
        answer_.release();
        on_write(ec, close_after);
    }

    // The message keeps its headers as made above; for HEAD the Content-Length of the
    // GET answer stays while no body follows.
    template <class Body>
    void write(bh::response<Body> msg) {
        auto sp = std::make_shared<bh::response<Body>>(std::move(msg));
        expires_after(kWriteTimeout);
        answer_on_wire_ = true;
        bh::async_write(stream_, *sp, [self = shared_from_this(), sp](beast::error_code ec, std::size_t) {
            self->step([&] { self->on_write(ec, sp->need_eof()); });
        });
    }

    void on_write(beast::error_code ec, bool close_after) {
        expires_never();
        answer_on_wire_ = false;
        if (ec) return;
        if (close_after) return close();
        read();
    }

    void close() {
        beast::error_code ignored;
        stream_.shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    }

    net::ip::tcp::socket stream_;
    net::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point timer_at_{};
    bool timer_armed_ = false;
    beast::flat_buffer buffer_;
    std::optional<bh::request_parser<bh::string_body>> parser_;
    // The text answer being written; one at a time, as requests are read one at a time.
    WireAnswer answer_;
    // Whether part of the current answer may have been sent, and whether it answers a
    // HEAD request (for the fixed answer of out_of_memory).
    bool answer_on_wire_ = false;
    bool head_only_ = false;
    // Whether a page is being made for this connection on another thread.
    bool page_awaited_ = false;
    std::shared_ptr<const Handler> handler_;
    utils::Runtime* runtime_;
};

}  // namespace

void start_connection(net::ip::tcp::socket socket, std::shared_ptr<const Handler> handler, utils::Runtime& runtime) {
    try {
        std::make_shared<Connection>(std::move(socket), std::move(handler), runtime)->start();
    } catch (const std::bad_alloc&) {
        // No room for the connection: the socket is still here unless it was taken.
        if (socket.is_open()) answer_out_of_memory(socket.native_handle(), false);
        throw;
    }
}

}  // namespace http
