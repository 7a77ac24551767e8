#pragma once
// UTF-8 validity and lossy decoding of byte strings (paths, environment values,
// percent-decoded text).
#include <string>
#include <string_view>

namespace utils {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every invalid sequence (each maximal invalid subpart)
// replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace utils
