#pragma once
// Decoding response bodies to UTF-8 by the charset a response declares.
#include <optional>
#include <string>
#include <string_view>

namespace utils::http {

// Equal when the texts differ at most in ASCII letter case.
bool ascii_iequals(std::string_view a, std::string_view b);

// The "charset" parameter of a Content-Type value ("text/html; charset=\"latin1\""),
// unquoted, when present and not empty.
std::optional<std::string> charset_param(std::string_view content_type);

// `bytes` in `charset` as UTF-8, lossy: invalid sequences become U+FFFD. No charset,
// UTF-8, or a name ICU does not know decode as UTF-8.
std::string decode_text(std::string_view bytes, std::optional<std::string_view> charset);

}  // namespace utils::http
