#pragma once
// ASCII approximations of Unicode characters and the slug built from them; shared by
// the `slugify` filter, heading anchors, post slugs and export anchors.
//
// The approximations are a compiled-in table generated once with ICU
// ("Any-Latin; Latin-ASCII" per code point plus overrides) by
// template-engine/tools/gen_slug_table.cpp. Lookups never touch ICU.
#include <optional>
#include <string>
#include <string_view>

namespace temra::slug {

// The ASCII approximation of one character: an ASCII character is itself; "é" -> "e",
// "ß" -> "ss", "中" -> "Zhong ", "€" -> "EUR", U+1F600 -> "grinning "; U+0301 and
// U+FEFF give ""; characters without one (U+1F9E7 and above, unassigned, private use,
// symbols ICU cannot spell) give nullopt. The view points to static storage.
std::optional<std::string_view> ascii_approximation(char32_t cp);

// A lower-case ASCII slug of "a".."z", "0".."9" and single inner "-": every non-ASCII
// character is replaced by its approximation ("-" when it has none); letters are
// lower-cased, digits kept, every other byte becomes one "-" (none at the start, none
// after another "-"), and a trailing "-" is removed. "Hello, World!" -> "hello-world",
// "中文 标题" -> "zhong-wen-biao-ti", "Déjà Vu" -> "deja-vu"; may be empty.
std::string slugify(std::string_view text);

}  // namespace temra::slug
