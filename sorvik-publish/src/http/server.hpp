#pragma once
// HTTP/1.1 server over Boost.Beast, with cleartext HTTP/2 on the same port (a connection
// that opens with the HTTP/2 preface, or an "Upgrade: h2c" request). The accept loop runs
// on the calling thread; each connection runs on the io_context's worker threads,
// reading requests one after the other on a kept-alive HTTP/1.1 connection, or answering
// the streams of an HTTP/2 connection in parallel, each through the handler. HEAD is
// answered with the GET answer's headers (Content-Length included) and no body.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "base/src/error.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace http {

class Listener {
public:
    // Opens, binds and listens; fails with "error binding to <addr>: <reason>".
    static utils::Result<Listener> bind(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& ep);

    boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Accepts connections on the calling thread until accepting fails for a reason that
    // is not transient; returns that failure. Requests run on the io_context's threads.
    utils::Result<void> serve(Handler handler);

private:
    Listener(boost::asio::io_context& io, std::unique_ptr<boost::asio::ip::tcp::acceptor> acc)
        : io_(&io), acceptor_(std::move(acc)) {}
    boost::asio::io_context* io_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
};

}  // namespace http
