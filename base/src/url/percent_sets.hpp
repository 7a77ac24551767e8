#pragma once
// The percent-encode sets of the URL Standard, and encoding a text with one of them.
#include <string>
#include <string_view>

namespace utils::url {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Whether the byte must be written as "%XX" in a component encoded with `set`.
// Every byte outside printable ASCII is in every set.
bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `text` to `out`, each byte of the set as "%XX" (upper-case hex).
void percent_encode_into(std::string& out, std::string_view text, EncodeSet set);

}  // namespace utils::url
