#pragma once
// Percent-decoding of URL parts. Invalid escapes ("%zz", a lone "%") stay as written,
// so decoding never fails; the result may hold any byte, NUL included.
#include <string>
#include <string_view>

namespace http {

// Decodes "%XX" escapes; "+" stays "+".
std::string percent_decode(std::string_view text);
// Form decoding (query strings): "%XX" escapes and "+" read as a blank.
std::string form_decode(std::string_view text);

}  // namespace http
