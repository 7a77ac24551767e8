// Expressions: which texts an output tag accepts, and the flat span runs they leave.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

using testing::matched_length;
using testing::spans;
using testing::template_ok;

// Expressions are wrapped in a complete tag and parsed as a template, which shows only whether the
// grammar takes them. For the structure, single rules are run on bare text and their spans are
// compared as a printed tree, or the matched length is checked. The two views complement each
// other: a rule may match just a prefix and succeed alone, while the same text fails in a tag
// because the rest is left over.
bool output_tag_ok(std::string_view expr) { return template_ok("{{ " + std::string(expr) + " }}"); }
// The body is empty and the closing tag present, so a refusal comes from the head.
bool macro_head_ok(std::string_view head) {
    return template_ok("{% macro " + std::string(head) + " %}{% endmacro %}");
}

class AcceptedExpression : public ::testing::TestWithParam<std::string_view> {};
TEST_P(AcceptedExpression, ParsesInOutputTag) { EXPECT_TRUE(output_tag_ok(GetParam())); }
// Several rows pass for a reason that is easy to miss. "not(x)" is a call to a function named not,
// "x isodd" needs no space after "is", and "1or 2" needs none before "or". The names "not_ready"
// and "andy" must not be split at the keyword they begin with.
INSTANTIATE_TEST_SUITE_P(
    Grammar, AcceptedExpression,
    ::testing::Values("1 + 2 * 3", "(1 + 2) * 3", "a + b | abs", "a | abs + b", "x - -1", "x -1", "x-1",
                      R"("a" ~ b ~ 1 ~ f())", R"("a" ~ b | upper)", R"(a ~ b == "ab")", "x in [1, 2]",
                      R"(x in "abc")", "x in y.z", "x not in y", "not x in y", "[]", "[1, 2,]",
                      R"([not a, b in c, "s" ~ t, x | f, 1 + 2])", R"(["a", "b",])", "f()", "f(1)", "f(a=1)",
                      "f(1, b=2)", "f(a=[1, 2] | length, b=c and d,)", "f(1,)", "ns::m(1, x=2)", "x is odd",
                      "x is not odd", "x.y is divisibleby(3)", "x is t([1, 2] | length)", "x is odd == true",
                      "range (3)", "ns :: m ()", "x isodd", "x inlist", "x is nothing", "not_ready", "nothing",
                      "a and andy", "1or 2", "not(x)", "true_x ~ \"a\"", "a in true_x", "a[true]", "x | f(1)",
                      "a\nand\nb", "f(a == 1)", "-1", "1.5 * -2.0", "a % b", "[1, 2] | length"));

class RejectedExpression : public ::testing::TestWithParam<std::string_view> {};
TEST_P(RejectedExpression, FailsInOutputTag) { EXPECT_FALSE(output_tag_ok(GetParam())); }
// Parentheses hold arithmetic only, comparisons do not chain, and arrays do not nest. A minus sign
// belongs to a number literal and must touch it, so "-x" and "- 1" fail. Only the first argument
// of a call may go unnamed, which rules out "f(1, 2)". Form feed and the no-break space do not
// count as whitespace.
INSTANTIATE_TEST_SUITE_P(
    Grammar, RejectedExpression,
    ::testing::Values("(a and b)", "(a == b)", "a < b < c", "[[1]]", "[a and b]", R"("a" + 1)", R"(1 + "a")",
                      "a | f ~ b", "a ~ b + c", "-x", "not not a", "a.b(1)", "x | ns::f", "x[0] is odd", "1 is odd",
                      "f() is odd", "x is odd()", "x is t(a=1)", "x is t(1,)", "f(1, 2)", "f(a=1, 2)", "f(,)",
                      "x in y | f", "x in f()", "true_x", "Falsey", "a and(b)", "a <== b", "a <> b", "a ** b",
                      "a === b", "a\f+ b", "a\xC2\xA0+ b", "x - - 1", "- 1", "{{"));

class RejectedMacroHead : public ::testing::TestWithParam<std::string_view> {};
TEST_P(RejectedMacroHead, FailsInMacroTag) { EXPECT_FALSE(macro_head_ok(GetParam())); }
// A default must be a plain literal with no space on either side of "=". Unlike calls, the
// parameter list takes no trailing comma, and its parentheses are required even when empty.
INSTANTIATE_TEST_SUITE_P(Grammar, RejectedMacroHead,
                         ::testing::Values("m(a = 1)", "m(a= 1)", "m(a =1)", "m(a=x)", "m(a=[1])", "m(a,)", "m"));

TEST(GrammarExpressions, MacroHeadWithDefaults) {
    EXPECT_TRUE(macro_head_ok("m()"));
    // Spaces are fine everywhere in the head except around "=".
    EXPECT_TRUE(macro_head_ok("m ( a , b=1 )"));
    // In the printed tree a span with children lists them in parentheses and a leaf shows its
    // source text in quotes. A string keeps its own quotes, hence the doubled ones in string""s"".
    // The sign of -2.5 is part of the number, not an operator.
    EXPECT_EQ(spans(Rule::macro_fn_wrapper, R"(m(a, b=1, c="s", d=true, e=-2.5))"),
              R"(macro_fn_wrapper(ident"m" macro_def_arg(ident"a") macro_def_arg(ident"b" int"1") )"
              R"(macro_def_arg(ident"c" string""s"") macro_def_arg(ident"d" boolean"true") )"
              R"(macro_def_arg(ident"e" float"-2.5")))");
}

struct SpanCase {
    Rule rule;
    std::string_view input;
    std::string_view tree;
};
// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter in readable form.
void PrintTo(const SpanCase& c, std::ostream* os) { *os << rule_name(c.rule) << " over \"" << c.input << "\""; }

class ExpressionSpans : public ::testing::TestWithParam<SpanCase> {};
TEST_P(ExpressionSpans, FlatRuns) {
    const SpanCase& c = GetParam();
    // The rule is run on its own, so these inputs need no surrounding tag.
    EXPECT_EQ(spans(c.rule, c.input), std::string(c.tree));
}

// Operands and operators are siblings in source order: "1 + 2 * 3" yields five spans in a row,
// with no sign that "*" binds tighter, so whoever reads the tree must apply precedence. Only
// parentheses add a nested basic_expr. Text order decides the minus: in "x -1" it is an operator
// before 1, in "x - -1" the second one belongs to the number. "x not in y" puts op_not inside
// in_cond, "not x in y" before it. "x is nothing" reads as "is not" followed by a test named hing.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ExpressionSpans,
    ::testing::Values(
        SpanCase{Rule::basic_expr, "1 + 2 * 3",
                 R"(basic_expr(int"1" op_plus"+" int"2" op_times"*" int"3"))"},
        SpanCase{Rule::basic_expr, "(1 + 2) * 3",
                 R"(basic_expr(basic_expr(int"1" op_plus"+" int"2") op_times"*" int"3"))"},
        SpanCase{Rule::basic_expr, "x - -1", R"(basic_expr(dotted_square_bracket_ident"x" op_minus"-" int"-1"))"},
        SpanCase{Rule::basic_expr, "x -1", R"(basic_expr(dotted_square_bracket_ident"x" op_minus"-" int"1"))"},
        SpanCase{Rule::basic_expr, "x-1", R"(basic_expr(dotted_square_bracket_ident"x" op_minus"-" int"1"))"},
        SpanCase{Rule::basic_expr_filter, "a + b | abs",
                 R"(basic_expr_filter(basic_expr(dotted_square_bracket_ident"a" op_plus"+" )"
                 R"(dotted_square_bracket_ident"b") filter(ident"abs")))"},
        SpanCase{Rule::comparison_val, "a | abs + b",
                 R"(comparison_val(basic_expr_filter(basic_expr(dotted_square_bracket_ident"a") filter(ident"abs")) )"
                 R"(op_plus"+" basic_expr_filter(basic_expr(dotted_square_bracket_ident"b"))))"},
        SpanCase{Rule::string_expr_filter, R"("a" ~ b | upper)",
                 R"(string_expr_filter(string_concat(string""a"" dotted_square_bracket_ident"b") )"
                 R"(filter(ident"upper")))"},
        SpanCase{Rule::string_concat, "f() ~ 1.5 ~ 2 ~ 'x' ~ y[0]",
                 R"(string_concat(fn_call(ident"f") float"1.5" int"2" string"'x'" )"
                 R"(dotted_square_bracket_ident"y[0]"))"},
        SpanCase{Rule::logic_val, "x not in y",
                 R"(logic_val(in_cond(basic_expr_filter(basic_expr(dotted_square_bracket_ident"x")) op_not"not " )"
                 R"(in_cond_container(dotted_square_bracket_ident"y"))))"},
        SpanCase{Rule::logic_val, "not x in y",
                 R"(logic_val(op_not"not " in_cond(basic_expr_filter(basic_expr(dotted_square_bracket_ident"x")) )"
                 R"(in_cond_container(dotted_square_bracket_ident"y"))))"},
        SpanCase{Rule::logic_expr, "1or 2",
                 R"(logic_expr(logic_val(comparison_expr(comparison_val(basic_expr_filter(basic_expr(int"1"))))) )"
                 R"(op_or"or " logic_val(comparison_expr(comparison_val(basic_expr_filter(basic_expr(int"2")))))))"},
        SpanCase{Rule::comparison_expr, "a <= b",
                 R"(comparison_expr(comparison_val(basic_expr_filter(basic_expr(dotted_square_bracket_ident"a"))) )"
                 R"(op_lte"<=" comparison_val(basic_expr_filter(basic_expr(dotted_square_bracket_ident"b")))))"},
        SpanCase{Rule::fn_call, "f(1, b=2)",
                 R"(fn_call(ident"f" kwarg_omit_indent(logic_expr(logic_val(comparison_expr(comparison_val()"
                 R"(basic_expr_filter(basic_expr(int"1"))))))) kwarg(ident"b" logic_expr(logic_val()"
                 R"(comparison_expr(comparison_val(basic_expr_filter(basic_expr(int"2")))))))))"},
        SpanCase{Rule::fn_call, "f(a=[1])",
                 R"(fn_call(ident"f" kwarg(ident"a" array_filter(array(logic_val(comparison_expr()"
                 R"(comparison_val(basic_expr_filter(basic_expr(int"1"))))))))))"},
        SpanCase{Rule::basic_expr, "x is nothing",
                 R"(basic_expr(test_not(dotted_ident"x" test_call(ident"hing"))))"},
        SpanCase{Rule::basic_expr, "x isodd", R"(basic_expr(test(dotted_ident"x" test_call(ident"odd"))))"},
        SpanCase{Rule::basic_expr, "ns::m(1)",
                 R"(basic_expr(macro_call(ident"ns" ident"m" kwarg_omit_indent(logic_expr(logic_val()"
                 R"(comparison_expr(comparison_val(basic_expr_filter(basic_expr(int"1"))))))))))"},
        SpanCase{Rule::basic_expr, "not(x)",
                 R"(basic_expr(fn_call(ident"not" kwarg_omit_indent(logic_expr(logic_val(comparison_expr()"
                 R"(comparison_val(basic_expr_filter(basic_expr(dotted_square_bracket_ident"x"))))))))))"},
        SpanCase{Rule::string_array, R"(["a", 'b',])", R"(string_array(string""a"" string"'b'"))"},
        SpanCase{Rule::array, "[]", R"(array"[]")"}));

TEST(GrammarExpressions, BooleanPrefixIsCutInValues) {
    // The boolean "true" matches first and stops after 4 of the 6 bytes; the leftover "_x" is why
    // the bare name is refused in an output tag. The concatenation below reads the same text as
    // one identifier.
    EXPECT_EQ(matched_length(Rule::basic_expr, "true_x"), 4u);
    EXPECT_EQ(spans(Rule::string_concat, R"(true_x ~ "a")"),
              R"(string_concat(dotted_square_bracket_ident"true_x" string""a""))");
}

TEST(GrammarExpressions, SpansEndAfterWhitespaceBeforeAnEmptyTail) {
    // No operators: the whitespace skipped before the empty repetition stays in the span.
    EXPECT_EQ(matched_length(Rule::basic_expr, "a  "), 3u);
    // After one repetition, the whitespace before a failed further one is given back.
    EXPECT_EQ(matched_length(Rule::basic_expr, "1 + 2  "), 5u);
    // The inner basic_expr gives back the two trailing spaces and ends at 5, but the outer rule
    // skips them again while looking for a filter. Finding none, it keeps them and ends at 7.
    EXPECT_EQ(matched_length(Rule::basic_expr_filter, "1 + 2  "), 7u);
    // Here one filter has matched, so the spaces before a possible second one are given back and
    // the span ends at 5 of 7.
    EXPECT_EQ(matched_length(Rule::basic_expr_filter, "a | f  "), 5u);
    // Three letters plus the two spaces skipped before the missing argument list.
    EXPECT_EQ(matched_length(Rule::test_call, "odd  "), 5u);
}

TEST(GrammarExpressions, KeywordArgumentNamedOnlyWithSingleEquals) {
    EXPECT_TRUE(spans(Rule::fn_call, "f(a=1)")->starts_with(R"(fn_call(ident"f" kwarg(ident"a")"));
    // With "==" the text is not a name and its value but a comparison, so the whole of "a == 1"
    // becomes the unnamed first argument. Taking the first "=" alone would turn it into a keyword
    // argument with a broken value.
    EXPECT_TRUE(spans(Rule::fn_call, "f(a == 1)")->starts_with(R"(fn_call(ident"f" kwarg_omit_indent()"));
}

}  // namespace
}  // namespace temra::parser
