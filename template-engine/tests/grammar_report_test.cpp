// The syntax-error report of failed templates, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

using testing::report;

// Holds a source text and the complete report its failure must produce: position, the source line
// between blank margins, a caret line and the message. The table runs sources through the report
// helper and compares whole strings, so a changed space or word fails. The remaining tests cover a
// template that parses, the depth limit, whose failure is also inspected before it is rendered,
// and the rule names the messages are built from.
struct ReportCase {
    std::string_view name;
    // Owned strings, not views, because some cases build their source or report by concatenation
    // and the temporary would be gone before the test runs.
    std::string source;
    std::string report;
};
// Prints just the name, which keeps multi-line sources out of the test output.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class SyntaxReport : public ::testing::TestWithParam<ReportCase> {};
TEST_P(SyntaxReport, IsExact) { EXPECT_EQ(report(GetParam().source), GetParam().report); }

const std::string ELEVEN_LINES = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\n";
// What may follow a complete value inside an output tag; two cases share it. It is a view, so they
// convert it to std::string before appending it to a literal.
constexpr std::string_view AFTER_VALUE =
    "expected `or`, `and`, `not`, `<=`, `>=`, `<`, `>`, `==`, `!=`, `+`, `-`, `*`, `/`, `%`, a filter, or a "
    "variable end (`}}`)";

// Lines and columns start at 1 and columns count characters: in the case with two multi-byte
// characters the failure is at byte 9 but column 7. Tabs before the failure are repeated on the
// caret line so that the caret stays aligned. The line break is drawn as visible symbols when the
// failure falls on it and dropped otherwise. The margin grows with the digits of the line number.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SyntaxReport,
    ::testing::Values(
        ReportCase{"unknown_tag", "<p>\n  {% nope %}\n</p>\n",
                   " --> 2:3\n"
                   "  |\n"
                   "2 |   {% nope %}\n"
                   "  |   ^---\n"
                   "  |\n"
                   "  = unexpected tag; expected end of input or some content"},
        ReportCase{"unclosed_string", "{{ \"abc }}",
                   " --> 1:4\n"
                   "  |\n"
                   "1 | {{ \"abc }}\n"
                   "  |    ^---\n"
                   "  |\n"
                   "  = expected a value that can be negated or an array of values"},
        ReportCase{"crlf_failure_on_carriage_return", "x\r\n{% macro m(a=\r\n1) %}{% endmacro %}",
                   " --> 2:14\n"
                   "  |\n"
                   "2 | {% macro m(a=\u240D\u240A\n"
                   "  |              ^---\n"
                   "  |\n"
                   "  = expected an integer, a float, a string, or `true` or `false`"},
        ReportCase{"lf_failure_on_line_feed", "{% macro m(a=\n1) %}{% endmacro %}",
                   " --> 1:14\n"
                   "  |\n"
                   "1 | {% macro m(a=\u240A\n"
                   "  |              ^---\n"
                   "  |\n"
                   "  = expected an integer, a float, a string, or `true` or `false`"},
        ReportCase{"crlf_line_breaks_removed", "a\r\n{{ x y }}\r\nb",
                   " --> 2:6\n"
                   "  |\n"
                   "2 | {{ x y }}\n"
                   "  |      ^---\n"
                   "  |\n"
                   "  = " + std::string(AFTER_VALUE)},
        ReportCase{"tabs_before_caret", "\t\t{{ a b }}",
                   " --> 1:8\n"
                   "  |\n"
                   "1 | \t\t{{ a b }}\n"
                   "  | \t\t     ^---\n"
                   "  |\n"
                   "  = " + std::string(AFTER_VALUE)},
        ReportCase{"line_nine_has_one_blank_margin", "1\n2\n3\n4\n5\n6\n7\n8\n{% endif %}",
                   " --> 9:1\n"
                   "  |\n"
                   "9 | {% endif %}\n"
                   "  | ^---\n"
                   "  |\n"
                   "  = unexpected tag; expected end of input or some content"},
        ReportCase{"multi_digit_line_number", ELEVEN_LINES + "{% for x in %}{% endfor %}",
                   "  --> 12:13\n"
                   "   |\n"
                   "12 | {% for x in %}{% endfor %}\n"
                   "   |             ^---\n"
                   "   |\n"
                   "   = expected an expression or an array of values"},
        ReportCase{"columns_count_characters", "\xC3\xA9\xE2\x82\xAC {{ }}",
                   " --> 1:7\n"
                   "  |\n"
                   "1 | \xC3\xA9\xE2\x82\xAC {{ }}\n"
                   "  |       ^---\n"
                   "  |\n"
                   "  = expected a value that can be negated or an array of values"},
        ReportCase{"end_of_source_after_line_feed", "{% if a %}\n",
                   " --> 2:1\n"
                   "  |\n"
                   "2 | \n"
                   "  | ^---\n"
                   "  |\n"
                   "  = expected tag or some content"},
        ReportCase{"unclosed_block_in_if", "{% block a %}\n{% if a %}{% endblock %}",
                   " --> 2:11\n"
                   "  |\n"
                   "2 | {% if a %}{% endblock %}\n"
                   "  |           ^---\n"
                   "  |\n"
                   "  = expected an `elif` tag, an `else` tag, an endif tag (`{% endif %}`), or some content"},
        ReportCase{"missing_closing_delimiter", "{% set x = 1 ",
                   " --> 1:14\n"
                   "  |\n"
                   "1 | {% set x = 1 \n"
                   "  |              ^---\n"
                   "  |\n"
                   "  = expected `or`, `and`, `not`, `<=`, `>=`, `<`, `>`, `==`, `!=`, `+`, `-`, `*`, `/`, `%`, a "
                   "filter, or `%}` or `-%}`"}));

// This suite does not clash with the parameterized one of the same name, which is registered as
// Grammar/SyntaxReport.
TEST(SyntaxReport, ParsedTemplateHasNoReport) { EXPECT_EQ(report("{{ x }}"), ""); }

TEST(SyntaxReport, NestingLimit) {
    std::string deep;
    // One tag per line makes the reported line number equal to the count of open tags.
    for (int i = 0; i < 1500; ++i) deep += "{% if a %}\n";
    // The tags are never closed, so the parse cannot succeed and error() is valid to call.
    const auto failure = TemraParser::parse(Rule::template_, deep).error();
    EXPECT_EQ(failure.cause, peg::FailureCause::TooDeep);
    // The limit is reached inside the 995th if tag, at its expression.
    EXPECT_EQ(syntax_report(deep, failure),
              "   --> 995:7\n"
              "    |\n"
              "995 | {% if a %}\n"
              "    |       ^---\n"
              "    |\n"
              "    = nesting too deep: the parser allows at most 2000 nested grammar rules");
}

// Display names are the wording used in reports, and some quote the tag syntax. They are separate
// from rule_name, which gives the bare grammar name.
TEST(SyntaxReport, DisplayNamesByRule) {
    EXPECT_EQ(display_name(Rule::EOI), "end of input");
    EXPECT_EQ(display_name(Rule::tag_start), "tag");
    EXPECT_EQ(display_name(Rule::include_tag), "an include tag (`{% include \"...\" %}`)");
    EXPECT_EQ(display_name(Rule::test_args), "a list of test arguments (any expression including arrayss)");
    EXPECT_EQ(display_name(Rule::template_), "a template");
    // `template` and `int` are C++ keywords, so the enumerators carry a trailing underscore that
    // the name leaves out.
    EXPECT_EQ(rule_name(Rule::template_), "template");
    EXPECT_EQ(rule_name(Rule::int_), "int");
}

}  // namespace
}  // namespace temra::parser
