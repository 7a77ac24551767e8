// The per-position result memo must not change anything: on random texts built from
// template fragments, spans and failure records equal those of a run without it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

// Renders a parse result, success or failure, as one string, so that runs with and without the
// memo can be compared by equality. Random texts and small nested expressions go through both
// parsers. The two tests on deep nesting run only the memoized one, because the plain one would
// take exponential time there. Broken inputs matter as much as valid ones, since the memo must
// also reproduce what was expected at the point of failure.
std::string describe(const std::expected<ParseTree, Failure>& result) {
    if (!result) {
        // The order of the rules counts too: a failure at byte 3 that expected an integer reads
        // "fail@3 + int -".
        std::string out = "fail@" + std::to_string(result.error().pos) + " +";
        for (Rule r : result.error().expected) out += " " + std::string(rule_name(r));
        out += " -";
        for (Rule r : result.error().unexpected) out += " " + std::string(rule_name(r));
        return out;
    }
    std::string out;
    for (const Pair top : result->top()) testing::write_span(out, top);
    return out;
}

// Pieces are joined without a separator, so the spaces some of them carry keep words apart: "{% ",
// "if ", "x" and " %}" give `{% if x %}`.
constexpr std::string_view FRAGMENTS[] = {
    "{{ ", " }}", "{% ", " %}", "{#", "#}", "if ", "elif ", "else", "endif", "for ", "endfor", " in ", "x",
    "y.z", "a[0]", "f(", "g(", ")", "(", ", ", "a=", "b = ", "1", "-2", "3.5", "-", "+", "*", " | ", "upper",
    " ~ ", "\"s\"", "'t'", "[", "]", "not ", " and ", " or ", " is ", "odd", "==", "<=", "<", " ", "\n",
    "\t", "ns::m(", "block ", "endblock", "macro ", "endmacro", "set ", "set_global ", "=", "raw", "endraw",
    "include ", "optional", "filter ", "endfilter", "break", "continue", "super()", "true", "text ", "{{-",
    "-}}", "{%-", "-%}", "extends ", "import ", " as "};

// Takes the generator by reference so that successive calls continue one sequence; max_parts must
// be at least 1.
std::string random_text(std::mt19937& rng, int max_parts) {
    std::uniform_int_distribution<int> count(1, max_parts);
    // The upper bound is inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(FRAGMENTS) - 1);
    std::string out;
    for (int n = count(rng); n > 0; --n) out += FRAGMENTS[pick(rng)];
    return out;
}

TEST(GrammarMemo, SameResultsAsWithoutMemo) {
    // The fixed seed makes a failing text reproducible with the same standard library.
    std::mt19937 rng(20261221);
    const Rule entries[] = {Rule::template_, Rule::logic_expr, Rule::variable_tag, Rule::content};
    for (int i = 0; i < 4000; ++i) {
        // Cycling through four entries gives each of them 1000 of the 4000 texts.
        const Rule entry = entries[i % std::size(entries)];
        std::string text = random_text(rng, 24);
        // Drops leading mark characters and spaces so that the expression rule gets past the first
        // byte: "{{ x" becomes "x". Text made only of such characters stays whole, since
        // substr(npos) would throw.
        if (entry == Rule::logic_expr && text.find_first_not_of("{%# ") != std::string::npos)
            text = text.substr(text.find_first_not_of("{%# "));
        const auto with_memo = TemraParser::parse(entry, text);
        const auto without = detail::parse_without_memo(entry, text);
        ASSERT_EQ(describe(with_memo), describe(without)) << rule_name(entry) << " over \"" << text << '"';
    }
}

TEST(GrammarMemo, SameResultsOnNestedCalls) {
    // The last seed is incomplete, so failures are compared at each level as well.
    for (const std::string inner : {"1", "x | f(a=1)", "\"a\" ~ g()", "[1, h(2)]", "1 +"}) {
        std::string expr = inner;
        for (int level = 0; level < 6; ++level) {
            for (const std::string& text : {"{{ " + expr + " }}", "{{ " + expr, "{% if " + expr + " %}x{% endif %}"}) {
                ASSERT_EQ(describe(TemraParser::parse(Rule::template_, text)),
                          describe(detail::parse_without_memo(Rule::template_, text)))
                    << text;
            }
            // Alternates named and unnamed arguments: "1" becomes "g(a=1, b=2)", then "f(g(a=1,
            // b=2))".
            expr = level % 2 ? "f(" + expr + ")" : "g(a=" + expr + ", b=2)";
        }
    }
}

// Nested calls, closed or not, cost linear time with the memo (without it: 4^depth).
TEST(GrammarMemo, DeeplyNestedCallsStayFast) {
    std::string open;
    for (int i = 0; i < 100; ++i) open += "f(";
    // No time is asserted; lost memoization shows as a test that does not finish, as 4^100 steps
    // would be needed.
    EXPECT_FALSE(testing::template_ok("{{ " + open + "1 }}"));
    EXPECT_TRUE(testing::template_ok("{{ " + open + "1" + std::string(100, ')') + " }}"));
}

// Arrays nested through membership tests parse each last element twice; with the memo
// they cost linear time too (without it: 2^depth, a minute at 30 levels).
TEST(GrammarMemo, ArraysNestedInMembershipStayFast) {
    std::string open, close;
    for (int i = 0; i < 60; ++i) {
        open += "[b in ";
        close += "]";
    }
    EXPECT_TRUE(testing::template_ok("{{ a in " + open + "c" + close + " }}"));
    // Dropping one bracket leaves 59 closers for 60 openers, so the failure appears only after all
    // levels have been read.
    EXPECT_FALSE(testing::template_ok("{{ a in " + open + "c" + close.substr(1) + " }}"));
    // The outer brackets add one more array, this time as the value of a set tag.
    EXPECT_TRUE(testing::template_ok("{% set x = [a in " + open + "c" + close + "] %}"));
}

TEST(GrammarMemo, SameResultsOnNestedArrays) {
    for (const std::string inner : {"c", "c, d", "\"s\" ~ t", "c |", "c,"}) {
        std::string expr = inner;
        for (int level = 0; level < 6; ++level) {
            for (const std::string& text : {"{{ a in " + expr + " }}", "{{ a in " + expr, "{{ [" + expr + "] }}"}) {
                ASSERT_EQ(describe(TemraParser::parse(Rule::template_, text)),
                          describe(detail::parse_without_memo(Rule::template_, text)))
                    << text;
            }
            // For the seed "c" this builds "[not b in c, 1]", then "[b in [not b in c, 1]]", so
            // the nested array stands both before a comma and last.
            expr = level % 2 ? "[b in " + expr + "]" : "[not b in " + expr + ", 1]";
        }
    }
}

}  // namespace
}  // namespace temra::parser
