/*
 * Writes texts and doubles in an unambiguous debug notation. `quote` walks the text one code point
 * at a time with ICU, giving invalid bytes, the short escapes and unprintable characters their own
 * forms and copying the rest unchanged; `quote_list` builds on it. `float_text` is independent of
 * both and reshapes the output of `std::to_chars`.
 */
#include "template-engine/src/debug_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace temra::debug {
namespace {

// Combining marks need the property test, since their general category would fall to the default
// below. The plain space is let through before the switch because it is itself a space separator;
// U+00A0 is still escaped.
bool needs_unicode_escape(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
    if (c == ' ') return false;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        // Moves `i` past the sequence and makes `c` negative when it is ill-formed, so the loop
        // advances on bad input too.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // Not valid UTF-8: show each offending byte.
            for (int32_t k = start; k < i; ++k) out += fmt::format("\\x{:02x}", bytes[k]);
            continue;
        }
        switch (c) {
            case 0: out += "\\0"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            default: break;
        }
        if (needs_unicode_escape(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    out += '"';
    return out;
}

std::string quote_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += quote(texts[i]);
    }
    out += ']';
    return out;
}

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    double magnitude = std::fabs(value);
    // Zero is kept out of the exponent form and ends as "0.0". The limits also keep the fixed form
    // short enough for `buf`.
    if (magnitude >= 1e16 || (magnitude > 0 && magnitude < 1e-4)) {
        auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        std::string_view s(buf, res.ptr - buf);
        // to_chars writes "1e+16" and "1.5e-05"; the debug form is "1e16" and "1.5e-5".
        auto e = s.find('e');
        // Keeps everything through the "e"; the exponent then loses its plus sign and leading
        // zeros but not its last digit.
        std::string out(s.substr(0, e + 1));
        std::string_view exp = s.substr(e + 1);
        if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
        if (!exp.empty() && exp.front() == '-') {
            out += '-';
            exp.remove_prefix(1);
        }
        while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
        out += exp;
        return out;
    }
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string out(buf, res.ptr - buf);
    // A whole number comes out without a point, so 1.0 arrives as "1".
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

}  // namespace temra::debug
