#pragma once
// Between HTTP/2 header lists and the request and response values the router works on:
// a stream's request fields become the same message an HTTP/1.1 request parses to, and
// a response's status and headers become the fields of its HEADERS frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sorvik-publish/src/http/request.hpp"
#include "sorvik-publish/src/http/response.hpp"

namespace http::h2 {

// The request fields of one stream as they are decoded (the library has checked the
// pseudo-header rules already).
class RequestHead {
public:
    // Adds one field; false once the list passed the header-list bound.
    bool add(std::string_view name, std::string_view value);
    // Counts a trailer field against the same bound without keeping it.
    bool count(std::string_view name, std::string_view value);

    bool is_head() const { return method_ == "HEAD"; }
    // The message as HTTP/1.1 would have parsed it: method, target from ":path", a Host
    // field from ":authority" when none came, every other field, and the body.
    Message to_message(std::string body) const;

private:
    std::string method_;
    std::string path_;
    std::optional<std::string> authority_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::size_t size_ = 0;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// Base64url without padding, as HTTP2-Settings carries it (padding is accepted too);
// nullopt when the text is not that encoding.
std::optional<std::string> decode_settings(std::string_view text);
// The decoded HTTP2-Settings payload of an HTTP/1.1 request that asks to switch to
// cleartext HTTP/2 (an "h2c" token in Upgrade and exactly one valid HTTP2-Settings
// field); nullopt for any other request, which stays HTTP/1.1.
std::optional<std::string> upgrade_settings(const Message& msg);

// True for a status whose answer carries no content (1xx, 204, 304).
bool status_has_no_body(unsigned status);
// ":status", then the response's headers with lower-case names, leaving out the fields
// that HTTP/2 forbids (connection-specific ones) and any Content-Length, then
// "content-length" with `length` when given.
Fields response_fields(const Response& res, std::optional<std::uint64_t> length);

}  // namespace http::h2
