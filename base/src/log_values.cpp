/*
 * Scans text byte by byte and swaps control characters for visible escapes, leaving other bytes as
 * they are.
 */
#include "base/src/log_values.hpp"

namespace utils::log {

namespace {

void append_code(unsigned code, fmt::memory_buffer& out) { fmt::format_to(fmt::appender(out), "\\u{{{:x}}}", code); }

}  // namespace

void append_escaped(std::string_view text, fmt::memory_buffer& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out.append(std::string_view("\\n"));
        } else if (byte == '\r') {
            out.append(std::string_view("\\r"));
        } else if (byte == '\t') {
            out.append(std::string_view("\\t"));
        } else if (byte < 0x20 || byte == 0x7f) {
            append_code(byte, out);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F: C1 controls, which some terminals read as escape sequences.
            append_code(static_cast<unsigned char>(text[i + 1]), out);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
}

std::string escape_controls(std::string_view text) {
    fmt::memory_buffer out;
    append_escaped(text, out);
    return fmt::to_string(out);
}

}  // namespace utils::log
