#pragma once
// One accepted connection: reads requests, answers them through the handler, keeps the
// connection open while both sides want it. The socket's executor is a context run by one
// thread: the connection's handlers run one at a time without a strand.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace http {

// `runtime` has the threads a connection spreads work over (the streams of HTTP/2).
void start_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Handler> handler,
                      utils::Runtime& runtime);

}  // namespace http
