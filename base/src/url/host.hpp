#pragma once
// Host parsing of the URL Standard: "[IPv6]", IPv4 in its decimal, octal and
// hexadecimal forms, domains through UTS #46 (ICU uidna) and, for non-special schemes,
// opaque hosts. Results are the serialised host.
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace utils::url {

// `input` is the host text as written (still percent-encoded); `special` tells whether
// the scheme is a special one.
Result<std::string> parse_host(std::string_view input, bool special);

}  // namespace utils::url
