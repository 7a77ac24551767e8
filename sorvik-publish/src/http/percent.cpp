#include "sorvik-publish/src/http/percent.hpp"

#include "base/src/urlencode.hpp"

namespace http {

std::string percent_decode(std::string_view text) { return urlencode::percent_decode_bytes(text, false); }
std::string form_decode(std::string_view text) { return urlencode::percent_decode_bytes(text, true); }

}  // namespace http
