#pragma once
// One accepted connection: reads requests, answers them through the handler, keeps the
// connection open while both sides want it. The socket's executor is a context run by one
// thread: the connection's handlers run one at a time without a strand.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "sorvik-publish/src/http/router.hpp"

namespace http {

// Threads a connection may spread work over (the streams of an HTTP/2 connection).
using TaskExecutor = boost::asio::io_context::executor_type;

void start_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Handler> handler, TaskExecutor tasks);

}  // namespace http
