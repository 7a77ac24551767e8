/*
 * Turns a byte offset and lists of rule names into readable error text. standard_report in the
 * header first picks a message, from attempts_message or one of the two nesting messages, and
 * hands it to position_report, which asks line_col for the position and cuts out the source line
 * itself. Offsets count bytes while columns and the caret count characters, so the UTF-8 helpers
 * convert between the two. Nothing is kept between calls.
 */
#include "template-engine/src/parser/peg_report.hpp"

#include <fmt/format.h>

namespace temra::peg {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Counting the other bytes counts characters: C3
// A9 is two bytes but one character.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char b : text)
        if (!is_continuation(b)) ++n;
    return n;
}

// The first `n` characters of `text` as a prefix of it.
std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    while (i < text.size() && n > 0) {
        ++i;
        while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
        --n;
    }
    return text.substr(0, i);
}

}  // namespace

LineCol line_col(std::string_view source, std::size_t pos) {
    pos = std::min(pos, source.size());
    const std::string_view before = source.substr(0, pos);
    std::size_t line = 1;
    for (char c : before)
        if (c == '\n') ++line;
    const std::size_t last_lf = before.rfind('\n');
    const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
    return {line, 1 + count_chars(before.substr(line_start))};
}

std::string join_alternatives(const std::vector<std::string_view>& items) {
    std::string out;
    if (items.size() == 1) return std::string(items[0]);
    if (items.size() == 2) return fmt::format("{} or {}", items[0], items[1]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Reached with three or more items, or with none, which gives an empty string.
        if (i + 1 == items.size()) out += ", or ";
        else if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

std::string attempts_message(const std::vector<std::string_view>& expected,
                             const std::vector<std::string_view>& unexpected) {
    if (!expected.empty() && !unexpected.empty())
        return fmt::format("unexpected {}; expected {}", join_alternatives(unexpected), join_alternatives(expected));
    if (!expected.empty()) return "expected " + join_alternatives(expected);
    if (!unexpected.empty()) return "unexpected " + join_alternatives(unexpected);
    return "unknown parsing error";
}

std::string position_report(std::string_view source, std::size_t pos, std::string_view message) {
    pos = std::min(pos, source.size());
    const LineCol lc = line_col(source, pos);

    // The line holding the position, up to and including its line feed.
    const std::size_t last_lf = source.substr(0, pos).rfind('\n');
    const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
    const std::size_t next_lf = source.find('\n', pos);
    const std::size_t line_end = next_lf == std::string_view::npos ? source.size() : next_lf + 1;
    const std::string_view raw = source.substr(line_start, line_end - line_start);
    // Line breaks are drawn as visible symbols just when the failure sits on one, so that the
    // caret has something to point at; otherwise they are dropped.
    const bool on_break = pos < source.size() && (source[pos] == '\n' || source[pos] == '\r');
    std::string shown;
    for (char c : raw) {
        if (c == '\r') {
            if (on_break) shown += "\u240D";
        } else if (c == '\n') {
            if (on_break) shown += "\u240A";
        } else {
            shown += c;
        }
    }

    std::string caret;
    // A tab is repeated as a tab so the caret lines up whatever the tab width; any other character
    // becomes one blank, however many bytes it has.
    for (char c : first_chars(shown, lc.column - 1))
        if (!is_continuation(static_cast<unsigned char>(c))) caret += c == '\t' ? '\t' : ' ';
    caret += "^---";

    const std::string number = std::to_string(lc.line);
    const std::string margin(number.size(), ' ');
    return fmt::format("{0}--> {1}:{2}\n{0} |\n{1} | {3}\n{0} | {4}\n{0} |\n{0} = {5}", margin, number, lc.column,
                       shown, caret, message);
}

std::string too_deep_message(std::size_t limit) {
    return fmt::format("nesting too deep: the parser allows at most {} nested grammar rules", limit);
}

std::string stack_full_message() { return "nesting too deep: the thread's stack is nearly used up"; }

}  // namespace temra::peg
