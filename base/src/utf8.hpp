#pragma once
// UTF-8 validity and lossy decoding of byte strings (paths, environment values,
// percent-decoded text).
#include <string>
#include <string_view>

namespace utils {

bool is_valid_utf8(std::string_view bytes);

// Byte offset of the first byte that does not start a well-formed sequence, or
// std::string_view::npos when all of `bytes` is valid UTF-8.
std::size_t first_invalid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every invalid sequence (each maximal invalid subpart)
// replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without its leading and trailing characters of the Unicode White_Space
// property; a byte that is not valid UTF-8 ends the trimming on its side.
std::string_view trim_white_space(std::string_view text);

}  // namespace utils
