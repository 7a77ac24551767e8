/*
 * Converts between HTTP/2 field lists and the message types the router uses, and recognises an
 * HTTP/1.1 request that asks for h2c. A RequestHead collects a stream's fields one by one against
 * a size bound and is turned into a message once the body is complete. In the other direction
 * response_fields() builds the list for an answer. upgrade_settings() checks the request and
 * leaves the payload to decode_settings().
 */
#include "sorvik-publish/src/http/h2_message.hpp"

#include <openssl/evp.h>

#include <array>
#include <cctype>

#include "sorvik-publish/src/http/beast_text.hpp"
#include "sorvik-publish/src/http/h2_limits.hpp"

namespace http::h2 {

namespace {

// Per field: name, value and 32 bytes, as the header-list size is counted on the wire.
std::size_t field_size(std::string_view name, std::string_view value) { return name.size() + value.size() + 32; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Lower case, because they are compared with names that have been through lower().
constexpr std::array<std::string_view, 6> kLeftOut = {"connection",        "keep-alive", "proxy-connection",
                                                     "transfer-encoding", "upgrade",    "content-length"};

}  // namespace

// Headers and trailers add to one total, so trailers cannot start a fresh allowance. ":method"
// with "GET" counts 7 + 3 + 32 = 42.
bool RequestHead::count(std::string_view name, std::string_view value) {
    size_ += field_size(name, value);
    return size_ <= kMaxHeaderList;
}

bool RequestHead::add(std::string_view name, std::string_view value) {
    if (!count(name, value)) return false;
    // Other pseudo-headers, such as ":scheme", are counted but not kept.
    if (name == ":method") method_ = value;
    else if (name == ":path") path_ = value;
    else if (name == ":authority") authority_ = std::string(value);
    else if (!name.starts_with(':')) fields_.emplace_back(name, value);
    return true;
}

Message RequestHead::to_message(std::string body) const {
    Message msg;
    msg.method_string(to_beast(method_));
    msg.target(to_beast(path_));
    // Beast writes a version as major times ten plus minor, so this is HTTP/2.0.
    msg.version(20);
    bool has_host = false;
    for (const auto& [name, value] : fields_) {
        has_host = has_host || name == "host";
        // insert() keeps repeated fields as separate entries, where set() would replace the
        // earlier one.
        msg.insert(to_beast(name), to_beast(value));
    }
    if (!has_host && authority_) msg.set(Field::host, to_beast(*authority_));
    msg.body() = std::move(body);
    return msg;
}

std::optional<std::string> decode_settings(std::string_view text) {
    while (text.ends_with('=')) text.remove_suffix(1);
    std::string b64;
    b64.reserve(text.size() + 3);
    for (char c : text) {
        // Maps the URL alphabet to the standard one the decoder reads. A '+' or '/' in the input
        // itself is refused.
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
        b64 += c;
    }
    // One character left over holds 6 bits, too few for a byte, so no valid text has this length.
    if (b64.size() % 4 == 1) return std::nullopt;
    const std::size_t pad = (4 - b64.size() % 4) % 4;
    b64.append(pad, '=');
    std::string out(b64.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(b64.data()), int(b64.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, which are cut off here. Six characters get two
    // '=', decode to 6 bytes and leave 4.
    out.resize(std::size_t(n) - pad);
    return out;
}

std::optional<std::string> upgrade_settings(const Message& msg) {
    if (msg.version() != 11) return std::nullopt;
    bool h2c = false;
    // Upgrade may come as several fields, each a comma-separated list: "websocket, h2c" gives
    // "websocket", then "h2c" after trimming. Without a comma the rest becomes empty and the inner
    // loop ends.
    for (auto [it, end] = msg.equal_range(Field::upgrade); it != end && !h2c; ++it) {
        std::string_view rest = to_std(it->value());
        while (!rest.empty() && !h2c) {
            auto comma = rest.find(',');
            auto token = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            while (token.starts_with(' ') || token.starts_with('\t')) token.remove_prefix(1);
            while (token.ends_with(' ') || token.ends_with('\t')) token.remove_suffix(1);
            h2c = lower(token) == "h2c";
        }
    }
    if (!h2c || msg.count("HTTP2-Settings") != 1) return std::nullopt;
    return decode_settings(to_std(msg.find("HTTP2-Settings")->value()));
}

bool status_has_no_body(unsigned status) { return status < 200 || status == 204 || status == 304; }

// The strings are owned by the result, so a caller that points into them must keep it while they
// are in use.
Fields response_fields(const Response& res, std::optional<std::uint64_t> length) {
    Fields out;
    out.emplace_back(":status", std::to_string(unsigned(res.status())));
    for (const auto& f : res.headers()) {
        std::string name = lower(to_std(f.name_string()));
        bool left_out = false;
        for (auto skip : kLeftOut) left_out = left_out || name == skip;
        if (!left_out) out.emplace_back(std::move(name), std::string(to_std(f.value())));
    }
    if (length) out.emplace_back("content-length", std::to_string(*length));
    return out;
}

}  // namespace http::h2
