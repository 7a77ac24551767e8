/*
 * Plays the remote end of an HTTP client under test. The constructor binds a port and starts
 * accept_loop, which hands each connection to serve on a new thread; serve parses a request,
 * records it, calls the handler and turns its Reply into bytes, repeating while the connection
 * stays open. One mutex guards the stop flag, the sockets, the threads and the recorded requests.
 * Handlers run on connection threads without that mutex, possibly several at once, so state they
 * share needs its own locking.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of outbound requests: every request is
// recorded and answered by the test's handler, which can also stall, send raw bytes or
// close. Each connection runs on a thread of its own; the destructor ends them all.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

struct SeenRequest {
    std::string method;
    std::string target;
    // Lower-case names; a repeated header keeps its first value.
    std::map<std::string, std::string> headers;
    std::string body;

    bool has(const std::string& name) const { return headers.count(name) != 0; }
    // A missing header and one with an empty value both give an empty string; has() tells them
    // apart.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, these bytes are written as they stand instead of a formed response.
    std::optional<std::string> raw;
    // Waited before the response (after the raw bytes when `raw` is set).
    std::chrono::milliseconds stall{0};
    // With raw bytes the socket is shut down after the stall; with a formed response this turns
    // keep-alive off.
    bool close = false;
};

class Server {
public:
    using Handler = std::function<Reply(const SeenRequest&)>;

    explicit Server(Handler handler) : handler_(std::move(handler)), acceptor_(io_) {
        namespace asio = boost::asio;
        // Port 0 lets the system pick a free port, which is read back below once the acceptor is
        // bound.
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(ep);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        accept_thread_ = std::thread([this] { accept_loop(); });
    }

    ~Server() {
        {
            // Setting the flag under the mutex means a stalled wait() cannot miss the wake-up.
            // Shutting the sockets down makes blocked reads in serve fail, so those threads
            // return.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto& s : sockets_) {
                boost::system::error_code ec;
                s->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            }
        }
        wake_.notify_all();
        // Wake the blocking accept with a connection of our own.
        try {
            boost::asio::ip::tcp::socket poke(io_);
            poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_});
        } catch (...) {
        }
        // The accept thread is the only one that adds to threads_, so it must end before the list
        // is walked. The mutex is not held here because the threads being joined may need it.
        accept_thread_.join();
        for (auto& t : threads_) t.join();
    }

    unsigned short port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }

    // Requests are counted before their handler runs, so a handler calling this sees its own
    // included. Two requests over one kept-alive connection give 2 here and 1 from connections().
    int requests() const {
        std::lock_guard lock(mutex_);
        return int(seen_.size());
    }
    int connections() const { return connections_.load(); }
    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    SeenRequest last() const {
        std::lock_guard lock(mutex_);
        return seen_.empty() ? SeenRequest{} : seen_.back();
    }

private:
    void accept_loop() {
        for (;;) {
            auto socket = std::make_shared<boost::asio::ip::tcp::socket>(io_);
            boost::system::error_code ec;
            acceptor_.accept(*socket, ec);
            // Taken only after the blocking accept, so others can lock meanwhile. Checking the
            // flag and storing the socket under one lock means a socket is either seen by the
            // destructor or dropped here.
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (ec) continue;
            ++connections_;
            sockets_.push_back(socket);
            threads_.emplace_back([this, socket] { serve(*socket); });
        }
    }

    // Waits up to `d`; false when the server is stopping.
    bool wait(std::chrono::milliseconds d) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, d, [this] { return stopping_; });
    }

    void serve(boost::asio::ip::tcp::socket& socket) {
        namespace http = boost::beast::http;
        // Kept across requests because a read may take in bytes of the next one; the parser, by
        // contrast, handles a single message.
        boost::beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(64 * 1024 * 1024);
            boost::system::error_code ec;
            http::read(socket, buffer, parser, ec);
            if (ec) return;
            auto& req = parser.get();
            SeenRequest seen;
            seen.method = std::string(req.method_string());
            seen.target = std::string(req.target());
            for (const auto& field : req) {
                std::string name(field.name_string());
                for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
                seen.headers.emplace(name, std::string(field.value()));
            }
            seen.body = req.body();
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
            }
            Reply reply = handler_(seen);
            if (reply.raw) {
                boost::asio::write(socket, boost::asio::buffer(*reply.raw), ec);
                if (reply.stall.count() && !wait(reply.stall)) return;
                if (reply.close) {
                    // The socket itself outlives this thread; the peer must see the close.
                    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
                    return;
                }
                if (ec) return;
                // Raw bytes must frame the response themselves, since the loop goes straight on to
                // the next request.
                continue;
            }
            if (reply.stall.count() && !wait(reply.stall)) return;
            http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
            for (const auto& [name, value] : reply.headers) res.set(name, value);
            res.body() = reply.body;
            res.keep_alive(!reply.close && req.keep_alive());
            // Must follow the body, as it derives Content-Length from it: "abc" gives 3.
            res.prepare_payload();
            http::write(socket, res, ec);
            if (ec || !res.keep_alive()) return;
        }
    }

    Handler handler_;
    // Declared before the acceptor and sockets, which use it and so must be destroyed first.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread accept_thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<int> connections_{0};
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets_;
    std::vector<std::thread> threads_;
    std::vector<SeenRequest> seen_;
};

}  // namespace loopback
