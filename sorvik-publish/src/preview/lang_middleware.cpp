/*
 * Settles one language per request before the inner handler runs. The middleware reads the query,
 * falls back to the cookie, puts the result on the request, calls `next`, and amends the answer
 * with a new cookie when the query brought a different choice. Nothing is kept here between
 * requests; the cookie carries the choice.
 */
#include "sorvik-publish/src/preview/lang_middleware.hpp"

#include <fmt/format.h>


namespace preview {

namespace {

constexpr std::string_view kCookie = "__lang";

// Letters, digits, '-', '.' and '_' pass, so "__lang" and "zh-CN" stay unchanged. ';' (0x3b) falls
// in the first range below, so a value cannot begin another cookie attribute.
bool needs_escape(unsigned char c) {
    if (c <= 0x20 || c >= 0x7f) return true;
    switch (c) {
        case 0x22: case 0x23: case 0x25: case 0x28: case 0x29: case 0x2c: case 0x2f: case 0x60:
            return true;
        default:
            break;
    }
    return (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x5e) || (c >= 0x7b && c <= 0x7d);
}

}  // namespace

utils::Result<LangParam> lang_param_from_query(const http::QueryPairs& query) {
    LangParam param;
    for (const auto& [key, value] : query) {
        if (key != "_lang") continue;
        if (param._lang) return utils::fail("duplicate field `_lang`");
        param._lang = value;
    }
    return param;
}

std::string encode_cookie_component(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (needs_escape(c))
            out += fmt::format("%{:02X}", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string lang_cookie(std::string_view lang) {
    return encode_cookie_component(kCookie) + "=" + encode_cookie_component(lang) +
           "; Max-Age=9223372036854775807";
}

http::Response lang_middleware(http::Request& req, const http::Handler& next) {
    auto param = lang_param_from_query(req.query_pairs());
    if (!param)
        return http::Response::text(http::Status::bad_request,
                                    "Failed to deserialize query string: " + param.error().to_string());

    auto from_cookie = http::cookie(req, kCookie);
    // The test is for presence, not content: an empty `_lang` value still wins over the cookie.
    std::optional<std::string> lang = param->_lang ? param->_lang : from_cookie;

    std::optional<std::string> to_store;
    // Query "en" with cookie "en" stores nothing; with cookie "zh" or no cookie it stores "en".
    if (param->_lang && (!from_cookie || *from_cookie != *param->_lang)) to_store = param->_lang;

    // Must precede `next`, since the page route reads the language from the request.
    req.set_lang(std::move(lang));
    http::Response res = next(req);
    // The encoded value holds no CR or LF, so the header is always accepted.
    if (to_store)
        res.amend([cookie = lang_cookie(*to_store)](http::Response& r) { r.set_header(http::Field::set_cookie, cookie); });
    return res;
}

}  // namespace preview
