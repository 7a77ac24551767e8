/*
 * Checks UTF-8 by skipping ASCII runs in wide steps and testing the multi-byte sequences between
 * them one at a time. find_invalid_utf8 alternates the two helpers until the input ends or a
 * sequence fails.
 */
#include "template-engine/src/unicode/utf8.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace temra {

// Requires i < s.size(), as the lead byte is read unchecked.
size_t utf8_sequence_length(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    // Only the second byte has narrower bounds: they exclude overlong forms (E0 80 80), surrogates
    // (ED A0 80) and values above U+10FFFF (F4 90 80 80).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end is ill-formed; testing this first keeps the reads below in
    // bounds.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

size_t ascii_prefix_length(std::string_view bytes) {
    size_t i = 0;
    // Runs of ASCII are the common case: sixteen bytes at a time, then eight.
#if defined(__SSE2__)
    while (i + 16 <= bytes.size()) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // The narrower loops then find the exact byte.
        if (_mm_movemask_epi8(v) != 0) break;
        i += 16;
    }
#endif
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

size_t find_invalid_utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        i += ascii_prefix_length(bytes.substr(i));
        if (i >= bytes.size()) break;
        size_t n = utf8_sequence_length(bytes, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

}  // namespace temra
