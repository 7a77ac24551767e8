/*
 * Builds the quoted form byte by byte in one pass, with short escapes for the common cases and a
 * hex escape for other control bytes.
 */
#include "sorvik-markdown/src/debug_text.hpp"

#include <fmt/format.h>

namespace sorvik_markdown {

std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Doubled braces print as single ones, so byte 0x1B gives u{1b} after a backslash.
            // Bytes from 0x80 up are copied, which keeps UTF-8 intact.
            if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
            else out += char(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace sorvik_markdown
