/*
 * Looks up response headers and turns the raw body into text by the charset that the Content-Type
 * names.
 */
#include "base/src/http_client/response.hpp"

#include "base/src/http_client/charset.hpp"
#include "base/src/utf8.hpp"

namespace utils::http {

std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (ascii_iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::string_view Response::content_type() const { return header("content-type").value_or(""); }

std::optional<std::string> Response::charset() const { return charset_param(content_type()); }

std::string Response::text() const {
    auto declared = charset();
    // The view points into declared, which therefore has to outlive the call.
    return decode_text(body, declared ? std::optional<std::string_view>(*declared) : std::nullopt);
}

std::string Response::take_text() {
    auto declared = charset();
    bool as_utf8 = !declared || ascii_iequals(*declared, "utf-8") || ascii_iequals(*declared, "utf8");
    std::string out = as_utf8 && is_valid_utf8(body) ? std::move(body) : text();
    // A moved-from string has an unspecified value and text() leaves the body whole, so both paths
    // need this to end with an empty body.
    body.clear();
    return out;
}

}  // namespace utils::http
