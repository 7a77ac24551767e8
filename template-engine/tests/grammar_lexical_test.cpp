// Lexical rules: end of input, whitespace, numbers, strings, booleans, operators and
// identifiers, run directly as entry rules.
#include <gtest/gtest.h>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

using testing::matched_length;
using testing::spans;

// Pairs a rule with an input and the length of the prefix it should consume, so a rule can pass
// while leaving input unread. Four tables feed one parameterized test, which runs the rule through
// matched_length and compares the two optionals. The plain tests at the end compare rendered spans
// instead, since a length cannot show whether a rule leaves a node or what lies inside it.
struct LengthCase {
    Rule rule;
    std::string_view input;
    std::optional<std::size_t> length;  // bytes matched; nullopt: no match
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LengthCase; without it a failing case would print as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << rule_name(c.rule) << " over \"" << c.input << "\""; }

class LexicalLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LexicalLength, MatchesExpectedPrefix) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(matched_length(c.rule, c.input), c.length);
}

constexpr std::nullopt_t NO = std::nullopt;

// A leading zero ends an integer, so "007" matches 1 byte and "00.5" is no float: after the first
// 0 a dot must follow. A float needs digits on both sides of the dot, and an exponent is left
// unread: "1.5e3" matches 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexicalLength,
    ::testing::Values(LengthCase{Rule::int_, "0", 1}, LengthCase{Rule::int_, "-0", 2},
                      LengthCase{Rule::int_, "1234", 4}, LengthCase{Rule::int_, "007", 1},
                      LengthCase{Rule::int_, "12_000", 2}, LengthCase{Rule::int_, "+1", NO},
                      LengthCase{Rule::int_, "- 1", NO}, LengthCase{Rule::int_, "-", NO},
                      LengthCase{Rule::float_, "1.5", 3}, LengthCase{Rule::float_, "-0.25", 5},
                      LengthCase{Rule::float_, "10.0", 4}, LengthCase{Rule::float_, "1.", NO},
                      LengthCase{Rule::float_, ".5", NO}, LengthCase{Rule::float_, "00.5", NO},
                      LengthCase{Rule::float_, "1e5", NO}, LengthCase{Rule::float_, "1.5e3", 3}));

// A string ends at the first quote of the kind that opened it; the other two kinds and line breaks
// are ordinary text. Lengths are bytes: the last case has two quotes, `h` and a two-byte
// character, so 5.
INSTANTIATE_TEST_SUITE_P(
    Strings, LexicalLength,
    ::testing::Values(LengthCase{Rule::string, R"("")", 2}, LengthCase{Rule::string, R"("a'`b")", 6},
                      LengthCase{Rule::string, R"('a"b')", 5}, LengthCase{Rule::string, "`a\"'b`", 6},
                      LengthCase{Rule::string, "\"line\nbreak\"", 12},
                      LengthCase{Rule::string, R"("a\"b")", 4},  // no escapes: ends at the quote
                      LengthCase{Rule::string, R"("open)", NO}, LengthCase{Rule::string, "'open", NO},
                      LengthCase{Rule::string, "\"h\xC3\xA9\"", 5}));

// Word operators consume exactly one whitespace character, which is why "and  x" gives 4 and
// "or(x)" fails. Booleans have no word boundary, so "true_x" still matches 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    BooleansAndOperators, LexicalLength,
    ::testing::Values(LengthCase{Rule::boolean, "true", 4}, LengthCase{Rule::boolean, "False", 5},
                      LengthCase{Rule::boolean, "true_x", 4}, LengthCase{Rule::boolean, "TRUE", NO},
                      LengthCase{Rule::op_or, "or x", 3}, LengthCase{Rule::op_or, "or\nx", 3},
                      LengthCase{Rule::op_or, "or(x)", NO}, LengthCase{Rule::op_and, "and  x", 4},
                      LengthCase{Rule::op_not, "not\tx", 4}, LengthCase{Rule::op_not, "nothing", NO},
                      LengthCase{Rule::op_not, "not\fx", NO}, LengthCase{Rule::op_lte, "<==", 2},
                      LengthCase{Rule::op_lt, "<>", 1}, LengthCase{Rule::op_eq, "===", 2},
                      LengthCase{Rule::op_times, "**", 1}, LengthCase{Rule::op_ineq, "!=", 2}));

// When a continuation fails, the match falls back to the part before it: "a.b." gives 3, and
// "a[1+2]" gives 1 because an index takes no arithmetic. Parts after a dot may start with a digit,
// the first part may not.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LexicalLength,
    ::testing::Values(LengthCase{Rule::ident, "_", 1}, LengthCase{Rule::ident, "_a1", 3},
                      LengthCase{Rule::ident, "Name9", 5}, LengthCase{Rule::ident, "9a", NO},
                      LengthCase{Rule::ident, "ab\xC3\xA9", 2}, LengthCase{Rule::dotted_ident, "a.0.b", 5},
                      LengthCase{Rule::dotted_ident, "a._x", 4}, LengthCase{Rule::dotted_ident, "a. b", 1},
                      LengthCase{Rule::dotted_ident, "a.b.", 3}, LengthCase{Rule::dotted_ident, "a..b", 1},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[0]", 4},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[-1]", 5},
                      LengthCase{Rule::dotted_square_bracket_ident, "a['k'][\"k\"][`k`]", 16},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[b.c[d]].e[1]", 14},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[true]", 7},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[ 0]", 1},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[1+2]", 1},
                      LengthCase{Rule::dotted_square_bracket_ident, "a[1.5]", 1},
                      LengthCase{Rule::dotted_square_bracket_ident, "[0]", NO}));

TEST(GrammarLexical, EndOfInputOnlyAtTheEnd) {
    EXPECT_EQ(spans(Rule::EOI, ""), "EOI\"\"");
    EXPECT_EQ(spans(Rule::EOI, "x"), std::nullopt);
}

// A silent rule that matches renders as an empty string, while a failed one gives nullopt, so the
// two loops check different outcomes.
TEST(GrammarLexical, WhitespaceIsFourCharactersAndLeavesNoSpan) {
    for (std::string_view ws : {" ", "\t", "\r", "\n"}) EXPECT_EQ(spans(Rule::WHITESPACE, ws), "") << ws;
    for (std::string_view other : {"\f", "\v", "\xC2\xA0"}) EXPECT_EQ(spans(Rule::WHITESPACE, other), std::nullopt);
}

// The index `b[0]` inside the brackets leaves no span of its own; code that needs the parts must
// split the text again.
TEST(GrammarLexical, AtomicRulesHaveNoChildren) {
    EXPECT_EQ(spans(Rule::string, "'x'"), "string\"'x'\"");
    EXPECT_EQ(spans(Rule::dotted_square_bracket_ident, "a[b[0]].c"), "dotted_square_bracket_ident\"a[b[0]].c\"");
    EXPECT_EQ(spans(Rule::op_or, "or  "), "op_or\"or \"");
    EXPECT_EQ(spans(Rule::all_chars, "a"), "");
}

}  // namespace
}  // namespace temra::parser
