/*
 * Encodes byte by byte, so a multi-byte character gives one escape per byte: é is C3 A9 and
 * becomes "%C3%A9".
 */
#include "notegate/src/apis/urlencode.hpp"

namespace notegate::apis {

std::string urlencode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: each byte grows to three characters.
    out.reserve(text.size() * 3);
    // Unsigned, so that bytes from 0x80 up give a `kHex` index from 0 to 15 instead of a negative
    // one.
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                           c == '-' || c == '.' || c == '_';
        if (plain) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace notegate::apis
