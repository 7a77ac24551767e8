/*
 * Converts between numeric address text and Asio endpoints: the parser splits host from port, with
 * a leading bracket selecting IPv6, and leaves checking the host to Asio, while the formatter
 * restores the brackets.
 */
#include "sorvik-publish/src/http/socket_addr.hpp"

#include <fmt/format.h>

#include <charconv>

namespace http {

namespace {

bool parse_port(std::string_view text, unsigned short& port) {
    // At most five digits means at most 99999, so from_chars below cannot overflow and its result
    // needs no check. Leading zeros pass: "00080" is 80.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > 65535) return false;
    port = static_cast<unsigned short>(value);
    return true;
}

}  // namespace

utils::Result<boost::asio::ip::tcp::endpoint> parse_socket_addr(std::string_view text) {
    auto invalid = [] { return utils::fail("invalid socket address syntax"); };
    std::string_view host, port_text;
    bool v6 = text.starts_with('[');
    if (v6) {
        auto close = text.find(']');
        // The size test comes before the index, so "[::1]" without a port is refused and not read
        // past its end.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return invalid();
        host = text.substr(1, close - 1);
        port_text = text.substr(close + 2);
    } else {
        // Splits at the last colon: an unbracketed "::1:80" leaves the host "::1", which the IPv4
        // parser then refuses.
        auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return invalid();
        host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
    }
    unsigned short port = 0;
    if (!parse_port(port_text, port) || host.empty()) return invalid();
    boost::system::error_code ec;
    boost::asio::ip::address addr;
    if (v6)
        addr = boost::asio::ip::make_address_v6(std::string(host), ec);
    else
        addr = boost::asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return invalid();
    return boost::asio::ip::tcp::endpoint(addr, port);
}

std::string format_socket_addr(const boost::asio::ip::tcp::endpoint& ep) {
    if (ep.address().is_v6()) return fmt::format("[{}]:{}", ep.address().to_string(), ep.port());
    return fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

}  // namespace http
