#pragma once
// Percent-encoding of every byte but ASCII letters and digits, and lossy decoding.
#include <string>
#include <string_view>

namespace urlencode {

// Letters and digits are copied; every other byte becomes "%XX" (UPPERCASE hex).
std::string urlencode_strict(std::string_view text);

// "%XX" (either case) becomes its byte, anything else is copied; with `plus_is_blank`
// (form decoding) "+" reads as a blank. Invalid escapes stay as written, so decoding never
// fails; the result may hold any byte, NUL included.
std::string percent_decode_bytes(std::string_view text, bool plus_is_blank = false);

// "%XX" (either case) becomes its byte, anything else is copied ("+" stays "+");
// the result is read as UTF-8 with invalid sequences replaced by U+FFFD.
std::string urldecode(std::string_view text);

}  // namespace urlencode
