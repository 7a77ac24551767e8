#pragma once
// Member lookups in the sorted maps of JSON objects and of the render context, with a
// key type whose comparisons run in place for short names instead of calling memcmp. The maps compare with std::less<>, which accepts any key type that
// orders against std::string.
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace temra {

struct FastKey {
    std::string_view s;
};

inline int fast_compare(std::string_view a, std::string_view b) {
    // Member names mostly differ in their first byte.
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    // Member names are short: compare them in place, the long ones with memcmp.
    if (n <= 16) {
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        }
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
    for (size_t i = 1; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

template <class Map>
auto fast_find(const Map& map, std::string_view key) {
    return map.find(FastKey{key});
}

}  // namespace temra
