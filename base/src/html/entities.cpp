// Character-reference decoding for text content.
#include <algorithm>
#include <cstdint>

#include "base/src/html/dom.hpp"

namespace utils::html {
namespace {

struct Entity {
    std::string_view name;
    std::string_view text;
};

#include "base/src/html/entities_data.inc"

// Binary search, so kEntities must be sorted by the bytes of its names. Callers pass the name
// without "&", and with the ";" when one was written.
std::optional<std::string_view> find_entity(std::string_view name) {
    auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    if (it != std::end(kEntities) && it->name == name) return it->text;
    return std::nullopt;
}

// Writes one to four UTF-8 bytes, with six bits in each continuation byte: 0xE4 gives 0xC0|3 and
// 0x80|0x24, that is C3 A4. Surrogates and values above 0x10FFFF are not checked here; decode_one
// replaces them first.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Numeric references in the C1 range name Windows-1252 characters.
constexpr std::uint16_t kC1[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Decodes the reference at raw[i] == '&'; returns the bytes consumed (0: not a reference).
std::size_t decode_one(std::string_view raw, std::size_t i, std::string& out) {
    std::size_t j = i + 1;
    if (j < raw.size() && raw[j] == '#') {
        ++j;
        bool hex = j < raw.size() && (raw[j] == 'x' || raw[j] == 'X');
        if (hex) ++j;
        std::size_t digits_start = j;
        std::uint64_t cp = 0;
        for (; j < raw.size(); ++j) {
            char c = raw[j];
            int d = c >= '0' && c <= '9'                ? c - '0'
                    : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                        : -1;
            if (d < 0) break;
            // Capping at 0x110000, one past the last code point, keeps a long run of digits from
            // overflowing; a capped value turns into U+FFFD below.
            cp = std::min<std::uint64_t>(cp * (hex ? 16 : 10) + d, 0x110000);
        }
        // "&#;" and "&#x;" have no digits and stay text.
        if (j == digits_start) return 0;
        if (j < raw.size() && raw[j] == ';') ++j;
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        else if (cp >= 0x80 && cp <= 0x9F) cp = kC1[cp - 0x80];
        append_utf8(out, std::uint32_t(cp));
        return j - i;
    }
    // The name run stops at 32 characters, which bounds the number of lookups a long word after
    // "&" can cause.
    std::size_t end = j;
    while (end < raw.size() && end - j < 32 && is_alnum(raw[end])) ++end;
    if (end == j) return 0;
    if (end < raw.size() && raw[end] == ';') {
        if (auto text = find_entity(raw.substr(j, end + 1 - j))) {
            out += *text;
            return end + 1 - i;
        }
    }
    // Legacy names that are valid without ";": the longest one that prefixes the run.
    for (std::size_t len = end - j; len >= 2; --len) {
        if (auto text = find_entity(raw.substr(j, len))) {
            out += *text;
            return len + 1;
        }
    }
    return 0;
}

}  // namespace

// Makes a single pass and does not scan decoded text again, so "&amp;lt;" gives "&lt;".
std::string decode_entities(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        std::size_t used = decode_one(raw, amp, out);
        if (used == 0) {
            // Consuming the lone "&" as text also guarantees that the loop advances.
            out += '&';
            used = 1;
        }
        i = amp + used;
    }
    return out;
}

}  // namespace utils::html
