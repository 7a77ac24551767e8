// ICU-backed implementation of the Unicode layer.
#include "template-engine/src/unicode/unicode.hpp"
#include "template-engine/src/unicode/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace temra::unicode {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x0101010101010101ull;

std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Whether a word of ASCII bytes holds a carriage return (a zero byte after the xor).
bool has_cr(std::uint64_t ascii_word) {
    std::uint64_t x = ascii_word ^ (kLowBits * '\r');
    return ((x - kLowBits) & ~x & kHighBits) != 0;
}

}  // namespace

bool is_ascii(std::string_view s) { return ascii_prefix_length(s) == s.size(); }

namespace {

// One root-locale case map for the process; the mapping calls only read it.
const UCaseMap* case_map() {
    static const UCaseMap* map = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &err);
        return U_SUCCESS(err) ? m : nullptr;
    }();
    return map;
}

using MapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view s, MapFn fn) {
    std::string out(s.size() + s.size() / 2 + 8, '\0');
    const UCaseMap* map = case_map();
    if (!map) return std::string(s);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = fn(map, out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(err)) return std::string(s);
        out.resize(static_cast<size_t>(n));
        return out;
    }
    return std::string(s);
}

struct BreakCloser {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// Opening a break iterator loads rules; each thread keeps one and re-targets it.
UBreakIterator* thread_grapheme_iterator() {
    thread_local std::unique_ptr<UBreakIterator, BreakCloser> it = [] {
        UErrorCode err = U_ZERO_ERROR;
        UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
        return std::unique_ptr<UBreakIterator, BreakCloser>(U_SUCCESS(err) ? b : nullptr);
    }();
    return it.get();
}

// A character that forms a grapheme on its own whatever surrounds it: its break class is
// Other, Control or LF, so no rule joins it to a neighbour (CR is left out for CR LF;
// Extend, ZWJ, SpacingMark, Prepend, Hangul jamo and regional indicators all join).
bool stands_alone(UChar32 c) {
    if (c < 0x80) return c != '\r';
    // CJK ideographs are Other in every version.
    if (is_cjk_ideograph(static_cast<char32_t>(c))) return true;
    auto k = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return k == U_GCB_OTHER || k == U_GCB_CONTROL || k == U_GCB_LF;
}

// Text made only of well-formed characters that stand alone (most CJK and Latin text):
// every character boundary is then a grapheme boundary.
bool all_stand_alone(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t len = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < len;) {
        UChar32 c;
        U8_NEXT(p, i, len, c);
        if (c < 0 || !stands_alone(c)) return false;
    }
    return true;
}

// Calls f(offset) for every grapheme start after 0, then for s.size(); f returns false to stop.
template <typename F>
void each_boundary(std::string_view s, F&& f) {
    if (s.empty()) return;
    if (is_ascii(s)) {
        // ASCII: every byte is a grapheme except CR LF, which is one.
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i - 1] == '\r' && s[i] == '\n') continue;
            if (!f(i)) return;
        }
        f(s.size());
        return;
    }
    // One grapheme per character.
    auto each_character = [&] {
        for (size_t i = decode(s, 0).len; i < s.size(); i += decode(s, i).len)
            if (!f(i)) return;
        f(s.size());
    };
    if (all_stand_alone(s)) return each_character();
    UBreakIterator* bi = thread_grapheme_iterator();
    UErrorCode err = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, s.data(), static_cast<int64_t>(s.size()), &err);
    // The iterator keeps a shallow clone of the UText; it is re-targeted before next use.
    if (bi && U_SUCCESS(err)) ubrk_setUText(bi, &ut, &err);
    utext_close(&ut);
    // Without ICU's iterator fall back to one grapheme per character.
    if (!bi || U_FAILURE(err)) return each_character();
    ubrk_first(bi);
    for (int32_t b = ubrk_next(bi); b != UBRK_DONE; b = ubrk_next(bi)) {
        if (!f(static_cast<size_t>(b))) break;
    }
}

}  // namespace

Decoded decode(std::string_view s, size_t pos) {
    int32_t i = static_cast<int32_t>(pos);
    int32_t len = static_cast<int32_t>(s.size());
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, len, c);
    if (c < 0) c = 0xFFFD;
    return {static_cast<char32_t>(c), static_cast<size_t>(i) - pos};
}

void append_utf8(std::string& out, char32_t cp) {
    uint8_t buf[4];
    int32_t n = 0;
    UBool err = false;
    U8_APPEND(buf, n, 4, static_cast<UChar32>(cp), err);
    if (err) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }

bool is_word_char(char32_t cp) {
    auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL)) return true;
    int8_t t = u_charType(c);
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK ||
           t == U_DECIMAL_DIGIT_NUMBER || t == U_CONNECTOR_PUNCTUATION;
}

namespace {

// Appends s with the letters of one ASCII case shifted to the other when s is ASCII;
// false (nothing appended) when it is not.
bool append_ascii_case(std::string& out, std::string_view s, char first, char last, int shift) {
    if (!is_ascii(s)) return false;
    size_t at = out.size();
    out.append(s);
    for (size_t i = at; i < out.size(); ++i) {
        char& c = out[i];
        if (c >= first && c <= last) c = static_cast<char>(c + shift);
    }
    return true;
}

}  // namespace

void append_upper(std::string& out, std::string_view s) {
    if (!append_ascii_case(out, s, 'a', 'z', -32)) out += map_case(s, ucasemap_utf8ToUpper);
}

void append_lower(std::string& out, std::string_view s) {
    if (!append_ascii_case(out, s, 'A', 'Z', 32)) out += map_case(s, ucasemap_utf8ToLower);
}

std::string to_upper(std::string_view s) {
    std::string out;
    append_upper(out, s);
    return out;
}

std::string to_lower(std::string_view s) {
    std::string out;
    append_lower(out, s);
    return out;
}

std::string capitalize(std::string_view s) {
    if (s.empty()) return {};
    size_t first = decode(s, 0).len;
    std::string out = to_upper(s.substr(0, first));
    out += to_lower(s.substr(first));
    return out;
}

std::string_view trim_start(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        Decoded d = decode(s, i);
        if (!is_white_space(d.cp)) break;
        i += d.len;
    }
    return s.substr(i);
}

// Walks back from the end, so a long text costs only its trailing whitespace; an
// ill-formed sequence ends the walk as a non-whitespace character would.
std::string_view trim_end(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    int32_t end = static_cast<int32_t>(s.size());
    while (end > 0) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(bytes, 0, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = prev;
    }
    return s.substr(0, static_cast<size_t>(end));
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

size_t count_words(std::string_view s) {
    size_t words = 0;
    bool in_word = false;
    for (size_t i = 0; i < s.size();) {
        Decoded d = decode(s, i);
        bool ws = is_white_space(d.cp);
        if (!ws && !in_word) ++words;
        in_word = !ws;
        i += d.len;
    }
    return words;
}

std::vector<size_t> grapheme_boundaries(std::string_view s) {
    std::vector<size_t> b{0};
    each_boundary(s, [&](size_t off) {
        b.push_back(off);
        return true;
    });
    return b;
}

size_t grapheme_count(std::string_view s) {
    size_t n = 0;
    each_boundary(s, [&](size_t) {
        ++n;
        return true;
    });
    return n;
}

size_t grapheme_prefix_bytes(std::string_view s, size_t n) {
    if (n == 0) return 0;
    // A grapheme takes at least one byte.
    if (n >= s.size()) return s.size();
    // ASCII up to and including byte n, without CR: every one of those bytes is a
    // grapheme and nothing after byte n can join the n-th.
    bool plain = static_cast<unsigned char>(s[n]) < 0x80;
    size_t i = 0;
    for (; plain && i + 8 <= n; i += 8) {
        std::uint64_t w = load8(s.data() + i);
        plain = !(w & kHighBits) && !has_cr(w);
    }
    for (; plain && i < n; ++i) plain = static_cast<unsigned char>(s[i]) < 0x80 && s[i] != '\r';
    if (plain) return n;
    // Characters that stand alone up to and including the one after the n-th: the first
    // n characters are then the first n graphemes, whatever follows.
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t len = static_cast<int32_t>(s.size());
    size_t chars = 0;
    for (int32_t k = 0; k < len;) {
        int32_t start = k;
        UChar32 c;
        U8_NEXT(p, k, len, c);
        if (c < 0 || !stands_alone(c)) break;
        if (chars == n) return static_cast<size_t>(start);
        ++chars;
        if (k == len) return s.size();  // all of s, no more than n characters
    }
    size_t seen = 0, bytes = s.size();
    each_boundary(s, [&](size_t off) {
        if (++seen == n) {
            bytes = off;
            return false;
        }
        return true;
    });
    return bytes;
}

}  // namespace temra::unicode
