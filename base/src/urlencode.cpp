/*
 * Turns bytes into "%XX" escapes and back. Decoding works in two stages: the escapes are first
 * resolved to raw bytes, then the whole result is repaired as UTF-8, because one character may be
 * spread over several escapes.
 */
#include "base/src/urlencode.hpp"

#include "base/src/utf8.hpp"

namespace urlencode {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string urlencode_strict(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (is_alnum(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string percent_decode_bytes(std::string_view text, bool plus_is_blank) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both hex digits must lie inside the text, so a trailing "%4" is copied as it stands.
        // After a failed escape only the "%" is consumed and scanning resumes at the next
        // character: "%%41" gives "%A".
        if (c == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(plus_is_blank && c == '+' ? ' ' : c);
    }
    return bytes;
}

std::string urldecode(std::string_view text) { return utils::utf8_lossy(percent_decode_bytes(text)); }

}  // namespace urlencode
