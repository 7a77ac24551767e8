/*
 * Checks, repairs and trims UTF-8 text. Validation and lossy decoding share one loop: skip a run
 * of ASCII quickly, then let the sequence scanner judge the next byte, whose signed result says
 * both whether the bytes are valid and how far to move. Trimming uses ICU's macros instead and
 * returns a view into the caller's bytes, so those must outlive it.
 */
#include "base/src/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace utils {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or the number of bytes that
// form its maximal invalid subpart, negated (at least 1).
int scan_sequence(std::string_view s, size_t i) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) return 1;
    int len;
    // Only the second byte has a narrower range: after E0 or F0 it excludes overlong forms, after
    // ED surrogates, after F4 values above U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k < len; ++k) {
        // The k bytes accepted so far form the invalid part; the offending byte is left for the
        // next scan. E2 82 41 returns -2, so lossy decoding writes one U+FFFD and keeps "A".
        if (i + k >= s.size()) return -k;
        auto c = static_cast<uint8_t>(s[i + k]);
        uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) return -k;
    }
    return len;
}

// The end of the run of ASCII bytes starting at `i`, eight bytes at a time.
size_t ascii_run_end(std::string_view s, size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // A set high bit means a non-ASCII byte somewhere in these eight; the byte loop below
        // finds which.
        if (word & kHighBits) break;
    }
    while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        i = ascii_run_end(bytes, i);
        // The ASCII run may reach the end, where the scanner would have no byte to read.
        if (i == bytes.size()) break;
        int n = scan_sequence(bytes, i);
        if (n < 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

bool is_valid_utf8(std::string_view bytes) { return first_invalid_utf8(bytes) == std::string_view::npos; }

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t ascii = ascii_run_end(bytes, i);
        if (ascii > i) {
            out.append(bytes.substr(i, ascii - i));
            i = ascii;
            continue;
        }
        int n = scan_sequence(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            i += -n;
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = int32_t(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t prev = end;
        UChar32 c;
        // Stepping back stops at `start`, so text that is all white space, already consumed from
        // the front, gives an empty view.
        U8_PREV(bytes, start, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = prev;
    }
    return text.substr(size_t(start), size_t(end - start));
}

}  // namespace utils
