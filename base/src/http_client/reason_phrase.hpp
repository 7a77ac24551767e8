#pragma once
// The standard reason phrases of the registered HTTP status codes.
#include <optional>
#include <string_view>

namespace utils::http {

// "Not Found" for 404; nothing for a number without a registered phrase.
std::optional<std::string_view> reason_phrase(long status);

}  // namespace utils::http
