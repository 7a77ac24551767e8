#pragma once
// HTTP/2 client side for tests: an nghttp2 client session without sockets (Peer), raw
// frames for what no well-behaved client sends, and a blocking loopback connection that
// drives a Peer against a running server.
#include <nghttp2/nghttp2.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_h2 {

struct Answer {
    unsigned status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
    int data_frames = 0;
    bool closed = false;
    std::uint32_t reset_code = 0;  // error code the stream closed with

    std::optional<std::string> header(const std::string& name) const {
        auto it = headers.find(name);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A client session. Bytes go out through output() (the client preface first) and come
// in through input().
class Peer {
public:
    // `peer_streams`: how many streams the client may open before the server's
    // SETTINGS arrive (to test the server's own bound).
    explicit Peer(std::uint32_t peer_streams = 100) {
        nghttp2_session_callbacks* cbs = nullptr;
        nghttp2_session_callbacks_new(&cbs);
        nghttp2_session_callbacks_set_on_header_callback(cbs, &on_header);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(cbs, &on_data);
        nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, &on_frame);
        nghttp2_session_callbacks_set_on_stream_close_callback(cbs, &on_close);
        nghttp2_option* opt = nullptr;
        nghttp2_option_new(&opt);
        nghttp2_option_set_peer_max_concurrent_streams(opt, peer_streams);
        // Header lists past what servers take, to test that they refuse them.
        nghttp2_option_set_max_send_header_block_length(opt, 1 << 20);
        nghttp2_session_client_new2(&session_, cbs, this, opt);
        nghttp2_option_del(opt);
        nghttp2_session_callbacks_del(cbs);
        nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, nullptr, 0);
    }
    ~Peer() { nghttp2_session_del(session_); }
    Peer(const Peer&) = delete;

    // The HTTP2-Settings payload of this client's first SETTINGS (empty: defaults).
    static std::string settings_payload() {
        std::uint8_t buf[64];
        auto n = nghttp2_pack_settings_payload(buf, sizeof buf, nullptr, 0);
        return std::string(reinterpret_cast<char*>(buf), std::size_t(n));
    }
    // After an HTTP/1.1 request with Upgrade: the request became stream 1.
    void upgraded(bool head) {
        auto payload = settings_payload();
        nghttp2_session_upgrade2(session_, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                                 head ? 1 : 0, nullptr);
        answers[1];
    }

    std::int32_t request(const std::string& method, const std::string& path, const Headers& extra = {},
                         std::optional<std::string> body = std::nullopt) {
        Headers all = {{":method", method}, {":path", path}, {":scheme", "http"}, {":authority", "127.0.0.1"}};
        all.insert(all.end(), extra.begin(), extra.end());
        std::vector<nghttp2_nv> nva;
        for (auto& [n, v] : all)
            nva.push_back({reinterpret_cast<std::uint8_t*>(n.data()), reinterpret_cast<std::uint8_t*>(v.data()),
                           n.size(), v.size(), NGHTTP2_NV_FLAG_NONE});
        nghttp2_data_provider provider{};
        if (body) {
            bodies_.push_back(std::make_unique<Body>(Body{std::move(*body), 0}));
            provider.source.ptr = bodies_.back().get();
            provider.read_callback = &read_body;
        }
        auto id = nghttp2_submit_request(session_, nullptr, nva.data(), nva.size(), body ? &provider : nullptr, nullptr);
        answers[id];
        return id;
    }

    std::string output() {
        std::string out;
        for (;;) {
            const std::uint8_t* data = nullptr;
            auto n = nghttp2_session_mem_send(session_, &data);
            if (n <= 0) break;
            out.append(reinterpret_cast<const char*>(data), std::size_t(n));
        }
        return out;
    }
    void input(std::string_view bytes) {
        nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    nghttp2_session* raw() { return session_; }
    std::map<std::int32_t, Answer> answers;
    std::optional<std::uint32_t> goaway_code;

private:
    struct Body {
        std::string text;
        std::size_t offset;
    };
    static Peer& self(void* u) { return *static_cast<Peer*>(u); }
    static int on_header(nghttp2_session*, const nghttp2_frame* f, const std::uint8_t* n, std::size_t nl,
                         const std::uint8_t* v, std::size_t vl, std::uint8_t, void* u) {
        auto& a = self(u).answers[f->hd.stream_id];
        std::string name(reinterpret_cast<const char*>(n), nl), value(reinterpret_cast<const char*>(v), vl);
        if (name == ":status") a.status = unsigned(std::stoul(value));
        else if (a.headers.contains(name)) a.headers[name] += ", " + value;
        else a.headers[name] = value;
        return 0;
    }
    static int on_data(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t* d, std::size_t n,
                       void* u) {
        self(u).answers[id].body.append(reinterpret_cast<const char*>(d), n);
        return 0;
    }
    static int on_frame(nghttp2_session*, const nghttp2_frame* f, void* u) {
        if (f->hd.type == NGHTTP2_DATA) ++self(u).answers[f->hd.stream_id].data_frames;
        if (f->hd.type == NGHTTP2_GOAWAY) self(u).goaway_code = f->goaway.error_code;
        return 0;
    }
    static int on_close(nghttp2_session*, std::int32_t id, std::uint32_t code, void* u) {
        auto& a = self(u).answers[id];
        a.closed = true;
        a.reset_code = code;
        return 0;
    }
    static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buf, std::size_t len,
                             std::uint32_t* flags, nghttp2_data_source* src, void*) {
        auto* b = static_cast<Body*>(src->ptr);
        std::size_t n = std::min(len, b->text.size() - b->offset);
        std::copy_n(b->text.data() + b->offset, n, buf);
        b->offset += n;
        if (b->offset == b->text.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return ssize_t(n);
    }

    nghttp2_session* session_ = nullptr;
    std::vector<std::unique_ptr<Body>> bodies_;
};

// One raw frame: 9-byte header and payload.
inline std::string frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream, std::string_view payload = {}) {
    std::string f;
    const auto n = payload.size();
    f += char(n >> 16);
    f += char(n >> 8);
    f += char(n);
    f += char(type);
    f += char(flags);
    f += char(stream >> 24 & 0x7f);
    f += char(stream >> 16);
    f += char(stream >> 8);
    f += char(stream);
    f += payload;
    return f;
}

// The client preface and an empty SETTINGS frame.
inline std::string preface() { return std::string(NGHTTP2_CLIENT_MAGIC, NGHTTP2_CLIENT_MAGIC_LEN) + frame(0x4, 0, 0); }

// A blocking loopback connection to a server at `port`, with a receive time-out.
class Connection {
public:
    explicit Connection(unsigned short port) : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        timeval tv{10, 0};  // a hung server fails the test instead of blocking it
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    void send(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size())); }
    // Bytes read in one call; empty at end of stream, a reset or the time-out.
    std::string receive() {
        char buf[16384];
        ssize_t n = ::recv(socket_.native_handle(), buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
    }
    // Drives `peer` until `done` holds or the server stops answering; false then.
    bool drive(Peer& peer, const std::function<bool()>& done) {
        for (;;) {
            auto out = peer.output();
            if (!out.empty()) send(out);
            if (done()) return true;
            auto in = receive();
            if (in.empty()) return false;
            peer.input(in);
        }
    }
    // True when the server closes the connection within the receive time-out,
    // reading and dropping what it sends before.
    bool closed_by_server() {
        char buf[16384];
        for (;;) {
            ssize_t n = ::recv(socket_.native_handle(), buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
            if (n < 0 && errno != EINTR) return false;  // the time-out
        }
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

}  // namespace test_h2
