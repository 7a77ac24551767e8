#pragma once
// The template grammar's entry: runs one rule over a source text and returns either the
// rule-tagged spans of the match or the failure record; and the syntax-error report.
#include <expected>
#include <string>
#include <string_view>

#include "template-engine/src/parser/peg_failure.hpp"
#include "template-engine/src/parser/peg_spans.hpp"
#include "template-engine/src/parser/rule.hpp"

namespace temra::parser {

using Pair = peg::Pair<Rule>;
using Pairs = peg::PairRange<Rule>;
using ParseTree = peg::ParseTree<Rule>;
using Failure = peg::Failure<Rule>;

// Rule calls may nest this deep; a deeper source fails with FailureCause::TooDeep. About
// 220 nested calls, 1000 nested ifs or 2000 parentheses; the stack this takes stays
// under 1 MB in optimised builds and under 2 MB unoptimised.
inline constexpr std::size_t MAX_RULE_DEPTH = 2000;

struct TemraParser {
    // Runs `rule` from offset 0 of `text`. On success the tree's top-level spans are the
    // entry rule's span (or, for a silent rule, its children's spans); for
    // Rule::template_ that is one span over the whole text. Offsets index `text`, which
    // must outlive the tree. Other rules need not consume the whole text.
    static std::expected<ParseTree, Failure> parse(Rule rule, std::string_view text);
};

namespace detail {
// The entry with the result memo off: every rule call runs. For tests that check the
// memo changes nothing.
std::expected<ParseTree, Failure> parse_without_memo(Rule rule, std::string_view text);
}  // namespace detail

// The display text of a rule in syntax errors ("an integer", "`%}` or `-%}`").
std::string_view display_name(Rule rule);

// The six-line syntax-error report of a failed run over `source`: position, source line,
// caret and the expected / unexpected rules by display name.
std::string syntax_report(std::string_view source, const Failure& failure);

}  // namespace temra::parser
