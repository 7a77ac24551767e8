#pragma once
// One accepted connection: reads requests, answers them through the handler, keeps the
// connection open while both sides want it.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "sorvik-publish/src/http/router.hpp"

namespace http {

void start_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Handler> handler);

}  // namespace http
