#pragma once
// Numeric socket addresses: "127.0.0.1:9081" or "[::1]:9081". Host names are refused,
// never resolved.
#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace http {

// Fails with "invalid socket address syntax".
utils::Result<boost::asio::ip::tcp::endpoint> parse_socket_addr(std::string_view text);
// "127.0.0.1:9081", "[::1]:9081".
std::string format_socket_addr(const boost::asio::ip::tcp::endpoint& ep);

}  // namespace http
