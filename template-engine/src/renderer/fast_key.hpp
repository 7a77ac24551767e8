#pragma once
// Member lookups in the sorted maps of JSON objects and of the render context, with a
// key type whose comparisons run in place for short names instead of calling memcmp. The maps compare with std::less<>, which accepts any key type that
// orders against std::string.
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace temra {

struct FastKey {
    std::string_view s;
};

namespace fast_key_detail {

template <class Word>
Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The order of the first differing byte of two words loaded from memory (as unsigned
// bytes): read as big-endian numbers, the first byte weighs most.
inline int word_order(std::uint64_t x, std::uint64_t y) { return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1; }
inline int word_order(std::uint32_t x, std::uint32_t y) { return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1; }

// The first `n` bytes of a and b compared as two words of W bytes each, the first at the
// start and the second ending at byte n (they overlap when n < 2W): when the first words
// agree, the bytes where the second one overlaps it agree too, so the first difference in
// the second word is the first difference of all. Needs W <= n <= 2W.
template <class Word>
int compare_two_words(const char* a, const char* b, size_t n) {
    Word x = load<Word>(a), y = load<Word>(b);
    if (x != y) return word_order(x, y);
    x = load<Word>(a + n - sizeof(Word));
    y = load<Word>(b + n - sizeof(Word));
    return x == y ? 0 : word_order(x, y);
}

// Byte order of the first n bytes (n <= 16).
inline int compare_short(const char* a, const char* b, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8) return compare_two_words<std::uint64_t>(a, b, n);
        if (n >= 4) return compare_two_words<std::uint32_t>(a, b, n);
    }
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    return 0;
}

}  // namespace fast_key_detail

inline int fast_compare(std::string_view a, std::string_view b) {
    // Member names mostly differ in their first byte.
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    // Member names are short: compare them a word at a time in place, the long ones with
    // memcmp.
    if (n <= 16) {
        if (int c = fast_key_detail::compare_short(a.data(), b.data(), n); c != 0) return c;
    } else if (int c = std::memcmp(a.data(), b.data(), n); c != 0) {
        return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool operator<(const std::string& a, FastKey b) { return fast_compare(a, b.s) < 0; }
inline bool operator<(FastKey a, const std::string& b) { return fast_compare(a.s, b) < 0; }

// Equality that settles on the length and the first byte, compares short names in place
// and only long ones with memcmp.
inline bool fast_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    if (a[0] != b[0]) return false;
    if (a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
    return fast_key_detail::compare_short(a.data(), b.data(), a.size()) == 0;
}

template <class Map>
auto fast_find(const Map& map, std::string_view key) {
    return map.find(FastKey{key});
}

}  // namespace temra
