#pragma once
// Percent-encoding of every byte but ASCII letters and digits, and lossy decoding.
#include <string>
#include <string_view>

namespace urlencode {

// Letters and digits are copied; every other byte becomes "%XX" (UPPERCASE hex).
std::string urlencode_strict(std::string_view text);

// "%XX" (either case) becomes its byte, anything else is copied ("+" stays "+");
// the result is read as UTF-8 with invalid sequences replaced by U+FFFD.
std::string urldecode(std::string_view text);

}  // namespace urlencode
