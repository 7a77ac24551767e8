#pragma once
// The standard report of a failed PEG run: six lines giving the line and column of the
// failure, the source line with a caret under the column, and a message naming the
// expected and unexpected items.
//
//    --> 3:7
//     |
//   3 | {% if %}
//     |       ^---
//     |
//     = expected any expressions
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "template-engine/src/parser/peg_failure.hpp"

namespace temra::peg {

struct LineCol {
    std::size_t line;    // 1-based; a line feed ends a line (CR LF counts once)
    std::size_t column;  // 1-based, in Unicode scalar values
};
LineCol line_col(std::string_view source, std::size_t pos);

// "a"; "a or b"; "a, b, or c".
std::string join_alternatives(const std::vector<std::string_view>& items);

// "unexpected X; expected Y", "expected Y", "unexpected X" or "unknown parsing error".
std::string attempts_message(const std::vector<std::string_view>& expected,
                             const std::vector<std::string_view>& unexpected);

// The six-line report for `pos` in `source` with `message` on its last line.
std::string position_report(std::string_view source, std::size_t pos, std::string_view message);

// The message of a run stopped by the depth limit.
std::string too_deep_message(std::size_t limit);
// The message of a run stopped because the thread's stack was nearly used up.
std::string stack_full_message();

// The report of a failure record, rules written by `name(rule)`.
template <class R, class NameFn>
std::string standard_report(std::string_view source, const Failure<R>& failure, NameFn&& name) {
    if (failure.cause == FailureCause::TooDeep)
        return position_report(source, failure.pos, too_deep_message(failure.depth_limit));
    if (failure.cause == FailureCause::StackFull) return position_report(source, failure.pos, stack_full_message());
    std::vector<std::string_view> expected;
    std::vector<std::string_view> unexpected;
    for (R r : failure.expected) expected.push_back(name(r));
    for (R r : failure.unexpected) unexpected.push_back(name(r));
    return position_report(source, failure.pos, attempts_message(expected, unexpected));
}

}  // namespace temra::peg
