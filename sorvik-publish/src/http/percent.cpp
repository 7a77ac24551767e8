#include "sorvik-publish/src/http/percent.hpp"

#include "base/src/urlencode.hpp"

namespace http {

// Most paths and query parts have nothing to decode: they are copied as they are.
std::string percent_decode(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    return urlencode::percent_decode_bytes(text, false);
}

std::string form_decode(std::string_view text) {
    if (text.find_first_of("%+") == std::string_view::npos) return std::string(text);
    return urlencode::percent_decode_bytes(text, true);
}

}  // namespace http
