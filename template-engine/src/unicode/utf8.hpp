#pragma once
// UTF-8 well-formedness, byte by byte (the engine's one validator; no ICU needed).
#include <cstddef>
#include <string_view>

namespace temra {

// Length of the well-formed sequence at s[i] (1 for ASCII), or 0 when it is ill-formed.
size_t utf8_sequence_length(std::string_view s, size_t i);

// Length of the run of ASCII bytes that s starts with.
size_t ascii_prefix_length(std::string_view s);

// Offset of the first byte that starts an ill-formed UTF-8 sequence, or npos.
size_t find_invalid_utf8(std::string_view bytes);

}  // namespace temra
