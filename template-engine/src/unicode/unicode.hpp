#pragma once
// The engine's Unicode layer (ICU): UTF-8 decoding, default full case mapping,
// White_Space, word characters and extended grapheme clusters (UAX #29).
//
// All text is UTF-8; a character is a Unicode scalar value. Case mapping uses the
// root locale (no language tailoring). Nothing here throws; an ill-formed byte counts
// as one U+FFFD character wherever characters are counted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace temra::unicode {

// ---- characters ----------------------------------------------------------------

// Whether every byte is below 0x80.
bool is_ascii(std::string_view s);

struct Decoded {
    char32_t cp;  // U+FFFD for an ill-formed sequence
    size_t len;   // bytes consumed, at least 1
};
// The character starting at byte `pos` (< s.size()).
Decoded decode(std::string_view s, size_t pos);
void append_utf8(std::string& out, char32_t cp);

// The White_Space property (25 code points: U+0009..U+000D, U+0020, U+0085, U+00A0, ...).
bool is_white_space(char32_t cp);
// A word character: Alphabetic, a mark (M), a decimal digit (Nd), connector
// punctuation (Pc) or a join control (U+200C, U+200D).
bool is_word_char(char32_t cp);
// A CJK ideograph of the unified block or its extension A: a word character without case
// that forms a grapheme on its own.
inline bool is_cjk_ideograph(char32_t cp) { return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF); }

// ---- case mapping ------------------------------------------------------------------

// Full upper-casing: "straße" -> "STRASSE", "ﬁ" -> "FI".
std::string to_upper(std::string_view s);
// Full lower-casing with the final-sigma rule: "ΟΔΟΣ" -> "οδος".
std::string to_lower(std::string_view s);
// The same two appended to `out`.
void append_upper(std::string& out, std::string_view s);
void append_lower(std::string& out, std::string_view s);
// The first character upper-cased (possibly several characters) followed by the rest
// lower-cased as a text of its own: "ßx" -> "SSx", "hELLO wORLD" -> "Hello world".
std::string capitalize(std::string_view s);

// ---- whitespace ----------------------------------------------------------------------

std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// Number of maximal runs of non-whitespace characters.
size_t count_words(std::string_view s);

// ---- grapheme clusters ---------------------------------------------------------------

// Byte offsets of every grapheme start, in order, followed by s.size(); so grapheme i
// is [b[i], b[i+1]) and the count is b.size() - 1. The empty text gives {0}.
std::vector<size_t> grapheme_boundaries(std::string_view s);
size_t grapheme_count(std::string_view s);
// Byte length of the first n graphemes (s.size() when s has no more than n).
size_t grapheme_prefix_bytes(std::string_view s, size_t n);

}  // namespace temra::unicode
