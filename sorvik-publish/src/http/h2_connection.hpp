#pragma once
// An HTTP/2 connection over a socket taken over from the HTTP/1.1 connection code: the
// session's bytes go through the socket on its own thread, and each request runs through
// the same handler on the runtime's connection threads in turn, so many streams of one
// connection are answered in parallel.
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "sorvik-publish/src/http/connection.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace http {

// The connection began with the client preface; `received` holds the bytes read so far.
void start_h2_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Handler> handler,
                         utils::Runtime& runtime, std::string received);

// An HTTP/1.1 request asked to switch ("Upgrade: h2c"): answers 101, then `request` as
// stream 1. `settings` is its decoded HTTP2-Settings; `received` the bytes read after it.
void start_h2_upgrade(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Handler> handler,
                      utils::Runtime& runtime, std::string received, Message request, std::string settings);

}  // namespace http
