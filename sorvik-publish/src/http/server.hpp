#pragma once
// HTTP/1.1 server over Boost.Beast, with cleartext HTTP/2 on the same port (a connection
// that opens with the HTTP/2 preface, or an "Upgrade: h2c" request). The accept loop runs
// on the calling thread and places each connection on the runtime's connection contexts
// in turn, where it reads requests one after the other on a kept-alive HTTP/1.1
// connection, or answers the streams of an HTTP/2 connection in parallel over those
// threads, each through the handler. HEAD is answered with the GET answer's headers
// (Content-Length included) and no body.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "base/src/error.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace http {

class Listener {
public:
    // Opens, binds and listens; fails with "error binding to <addr>: <reason>".
    static utils::Result<Listener> bind(utils::Runtime& runtime, const boost::asio::ip::tcp::endpoint& ep);

    boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Accepts connections on the calling thread until accepting fails for a reason that
    // is not transient; returns that failure. Requests run on the runtime's threads.
    utils::Result<void> serve(Handler handler);

private:
    Listener(utils::Runtime& runtime, std::unique_ptr<boost::asio::ip::tcp::acceptor> acc)
        : runtime_(&runtime), acceptor_(std::move(acc)) {}
    utils::Runtime* runtime_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
};

}  // namespace http
