/*
 * Binds a TCP acceptor and runs a blocking accept loop on the caller's thread. bind yields a
 * listening socket or an error text naming the address; serve then accepts one connection at a
 * time and passes it, with a handler shared by them all, to start_connection. Passing accept
 * errors are logged and the loop goes on, while an error outside the transient list makes serve
 * return.
 */
#include "sorvik-publish/src/http/server.hpp"

#include <cerrno>
#include <thread>

#include "base/src/log.hpp"
#include "sorvik-publish/src/http/connection.hpp"
#include "sorvik-publish/src/http/socket_addr.hpp"

namespace http {

namespace net = boost::asio;
using net::ip::tcp;

namespace {

// Accept failures that concern one connection or a passing shortage; the loop goes on.
bool is_transient(const boost::system::error_code& ec) {
    switch (ec.value()) {
        case ECONNABORTED:
        case ECONNRESET:
        case EINTR:
        case EAGAIN:
        case EPROTO:
        case EPERM:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // The same number can mean something else in another category, so the match counts
            // only for system errors.
            return ec.category() == boost::system::system_category();
        default:
            return false;
    }
}

}  // namespace

utils::Result<Listener> Listener::bind(utils::Runtime& runtime, const tcp::endpoint& ep) {
    auto acc = std::make_unique<tcp::acceptor>(runtime.io());
    boost::system::error_code ec;
    // Captures ec by reference, so the text carries the reason of whichever step failed last.
    auto failed = [&] {
        return utils::fail(fmt::format("error binding to {}: {}", format_socket_addr(ep), ec.message()));
    };
    if (acc->open(ep.protocol(), ec)) return failed();
    // Must come before bind to have an effect. A failure is tolerated, since bind overwrites ec.
    acc->set_option(tcp::acceptor::reuse_address(true), ec);
    if (acc->bind(ep, ec)) return failed();
    if (acc->listen(net::socket_base::max_listen_connections, ec)) return failed();
    return Listener(runtime, std::move(acc));
}

// After binding to port 0 this tells which port the system chose; on failure it returns a default
// endpoint instead of throwing.
tcp::endpoint Listener::local_endpoint() const {
    boost::system::error_code ec;
    return acceptor_->local_endpoint(ec);
}

utils::Result<void> Listener::serve(Handler handler) {
    auto shared = std::make_shared<const Handler>(std::move(handler));
    for (;;) {
        // The socket is tied to its connection context before the accept, so its later
        // asynchronous work runs there.
        tcp::socket socket(runtime_->next_connection_context());
        boost::system::error_code ec;
        acceptor_->accept(socket, ec);
        if (ec) {
            if (!is_transient(ec)) return utils::fail(fmt::format("accept failed: {}", ec.message()));
            LOG_DEBUG("sorvik_publish::http", "accept failed: {}", ec.message());
            // Out of descriptors or memory: give connections time to close.
            if (ec.value() == EMFILE || ec.value() == ENFILE || ec.value() == ENOBUFS || ec.value() == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);  // small answers must not wait for Nagle
        try {
            start_connection(std::move(socket), shared, *runtime_);
        } catch (const std::exception& e) {
            // Short of memory for this one: it closes, the loop goes on.
            LOG_DEBUG("sorvik_publish::http", "connection not started: {}", e.what());
        }
    }
}

}  // namespace http
