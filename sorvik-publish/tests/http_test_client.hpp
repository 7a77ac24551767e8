#pragma once
// A small blocking HTTP/1.1 client over Beast for tests: sends the target byte for byte
// (no normalisation of "..", "%2e" or backslashes) and can reuse one connection.
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <map>
#include <optional>
#include <string>

namespace test_http {

namespace bh = boost::beast::http;
namespace net = boost::asio;

struct Reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool keep_alive = false;

    std::optional<std::string> header(const std::string& lower_name) const {
        auto it = headers.find(lower_name);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

class Client {
public:
    explicit Client(unsigned short port) : socket_(io_) {
        socket_.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        timeval tv{5, 0};  // a hung server fails the test instead of blocking it
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    Reply request(bh::verb method, const std::string& target, const std::string& body = "") {
        bh::request<bh::string_body> req{method, target, 11};
        req.set(bh::field::host, "127.0.0.1");
        if (!body.empty() || method == bh::verb::post) {
            req.body() = body;
            req.prepare_payload();
        }
        bh::write(socket_, req);
        bh::response_parser<bh::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        if (method == bh::verb::head) parser.skip(true);
        bh::read(socket_, buffer_, parser);
        auto res = parser.release();
        Reply r;
        r.status = res.result_int();
        for (auto& f : res) {
            std::string name(f.name_string());
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            r.headers[name] = std::string(f.value());
        }
        r.body = res.body();
        r.keep_alive = res.keep_alive();
        return r;
    }

private:
    net::io_context io_;
    net::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

inline Reply fetch(unsigned short port, bh::verb method, const std::string& target) {
    Client c(port);
    return c.request(method, target);
}

// A port that was free a moment ago on the loopback interface.
inline unsigned short free_port() {
    net::io_context io;
    net::ip::tcp::acceptor acc(io, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return acc.local_endpoint().port();
}

}  // namespace test_http
