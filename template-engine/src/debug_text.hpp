#pragma once
// Structural debug texts shared by the syntax tree and the engine errors: quoted texts
// with escapes and the shortest round-trip form of floating-point numbers.
#include <string>
#include <string_view>
#include <vector>

namespace temra::debug {

// The text between double quotes; NUL, tab, CR, LF, backslash and double quote as
// two-character escapes, combining marks and unprintable characters as \u{hex}.
std::string quote(std::string_view text);

// A list of texts, each quoted: ["a", "b"]; [] when empty.
std::string quote_list(const std::vector<std::string>& texts);

// Shortest text that reads back to the same double: decimal form with at least one
// digit after the point (1.0, 12.5), exponent form (1e16, 1.5e-5) for magnitudes of at
// least 1e16 or below 1e-4.
std::string float_text(double value);

}  // namespace temra::debug
