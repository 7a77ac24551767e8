// Delimiters and tags: marks, required and free whitespace, keywords without word
// boundaries, comments and the children each tag leaves.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

using testing::spans;
using testing::template_ok;

using testing::TemplateCase;

// Checks tags in two ways. The tables parse whole templates and compare a yes or no, so a tag
// counts as accepted only if everything around it parses too; many rows differ from a neighbour by
// one character, which isolates a single rule. The tests after them start at one tag rule and
// compare its rendered children, showing which parts of the tag remain visible in the tree.
class TagAcceptance : public ::testing::TestWithParam<TemplateCase> {};
TEST_P(TagAcceptance, ParsesAsTemplate) { EXPECT_EQ(template_ok(GetParam().text), GetParam().ok); }

// Whitespace is free next to the marks but required after most keywords, so `{%if x%}` passes and
// `{% if(x) %}` fails. Keywords have no word boundary: `{% endblockcontent %}` is an endblock tag
// named `content`, while `{% endiffy %}` fails because endif takes no name. In a for tag, blanks
// may follow the comma between the two names but not precede it. A loop runs over an array literal
// but not over a string literal.
INSTANTIATE_TEST_SUITE_P(
    Statements, TagAcceptance,
    ::testing::Values(
        TemplateCase{"{%if x%}a{%endif%}", true}, TemplateCase{"{%-if x-%}a{%- endif -%}", true},
        TemplateCase{"{% if\nx %}a{% endif %}", true}, TemplateCase{"{% if(x) %}a{% endif %}", false},
        TemplateCase{"{% iffy %}a{% endif %}", false}, TemplateCase{"{% IF x %}a{% endif %}", false},
        TemplateCase{"{% if\xC2\xA0x %}a{% endif %}", false}, TemplateCase{"{% if [1, 2] %}a{% endif %}", false},
        TemplateCase{"{% if a-%}a{% endif %}", true},
        TemplateCase{"{% if a %}{%else%}{% endif %}", true}, TemplateCase{"{% if a %}{%- else -%}{% endif %}", true},
        TemplateCase{"{% if a %}{% elsewhere %}{% endif %}", false},
        TemplateCase{"{% if a %}{% endiffy %}", false},
        TemplateCase{"{% set x=1 %}", true}, TemplateCase{"{% set x = [1, 2] %}", true},
        TemplateCase{"{% set x.y = 1 %}", false}, TemplateCase{"{% set_global x = 1 %}", true},
        TemplateCase{"{%set x=1%}", true}, TemplateCase{"{% setx = 1 %}", false},
        TemplateCase{"{% for x in xs %}{% endfor %}", true}, TemplateCase{"{% for k,v in m %}{% endfor %}", true},
        TemplateCase{"{% for k,   v in m %}{% endfor %}", true},
        TemplateCase{"{% for k ,v in m %}{% endfor %}", false},
        TemplateCase{"{% for x in(xs) %}{% endfor %}", false},
        TemplateCase{"{% for c in \"abc\" %}{% endfor %}", false},
        TemplateCase{"{% for x in [1, 2] | reverse %}{% endfor %}", true},
        TemplateCase{"{% for x in xs %}{% endfor x %}", false},
        TemplateCase{"{% for x in xs %}{% continued %}{% endfor %}", false},
        TemplateCase{"{% for x in xs %}{% breakfast %}{% endfor %}", false},
        TemplateCase{"{% include \"a.html\" %}", true}, TemplateCase{"{% include 'a.html' optional %}", true},
        TemplateCase{"{% include \"a.html\"optional%}", true},
        TemplateCase{"{% include \"a.html\" optionally %}", false},
        TemplateCase{"{% include \"a.html\" ignore missing %}", false},
        TemplateCase{"{% include'a.html' %}", false},
        TemplateCase{"{% include [\"a.html\", \"b.html\"] optional %}", true},
        TemplateCase{"{% filter upper %}x{% endfilter %}", true},
        TemplateCase{"{% filter truncate(length=10) %}x{% endfilter %}", true},
        TemplateCase{"{% block a %}{% endblockcontent %}", true}, TemplateCase{"{% block a %}{% endblock b %}", true},
        TemplateCase{"{% block a %}{% endblock x-%}", true},
        TemplateCase{"{% macro m() %}{% endmacrorender %}", true},
        TemplateCase{"{% macro m() %}{% endmacro x %}", true}, TemplateCase{"{% block %}{% endblock %}", false}));

// A comment needs at least one character between its marks. In `{#-#}` the minus belongs to the
// opening mark, so nothing is left for the text. The last two cases pass because the first `#}`
// closes the comment and the rest is plain text.
INSTANTIATE_TEST_SUITE_P(
    OutputAndComments, TagAcceptance,
    ::testing::Values(TemplateCase{"{{-1}}", true}, TemplateCase{"{{ -1 }}", true}, TemplateCase{"{{ a -}}", true},
                      TemplateCase{"{{ [1, 2] | length }}", true}, TemplateCase{"{{ }}", false},
                      TemplateCase{"{{ a", false}, TemplateCase{"{# note #}", true}, TemplateCase{"{#-x#}", true},
                      TemplateCase{"{##}", false}, TemplateCase{"{#-#}", false}, TemplateCase{"{#--#}", false},
                      TemplateCase{"{# #}", true}, TemplateCase{"{# open", false},
                      TemplateCase{"{# a {# b #} c #}", true}, TemplateCase{"{# a #} b #}", true}));

// The minus goes to the mark, so the number in the tree is 1, not -1.
TEST(GrammarTags, OpeningMarkTakesTheMinus) {
    EXPECT_EQ(spans(Rule::variable_tag, "{{-1}}"),
              R"(variable_tag(variable_start"{{-" logic_expr(logic_val(comparison_expr(comparison_val()"
              R"(basic_expr_filter(basic_expr(int"1")))))) variable_end"}}"))");
}

// After `a ` the minus could also begin a subtraction; the tree must hold no trace of that
// attempt.
TEST(GrammarTags, ClosingMarkWinsOverTheMinusOperator) {
    const auto tree = spans(Rule::variable_tag, "{{ a -}}");
    // Stops the test here on a failed parse, since the lines below dereference the optional.
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->ends_with(R"(variable_end"-}}"))")) << *tree;
    EXPECT_EQ(tree->find("op_minus"), std::string::npos) << *tree;
}

TEST(GrammarTags, ChildrenOfTags) {
    // Keywords, commas and brackets leave no child, except `optional`, which appears as
    // ignore_missing. Span text is printed between quotes without escaping, so the string "b"
    // shows doubled quotes.
    EXPECT_EQ(spans(Rule::include_tag, "{% include ['a', \"b\"] optional -%}"),
              R"(include_tag(tag_start"{%" string_array(string"'a'" string""b"") ignore_missing"optional" )"
              R"(tag_end"-%}"))");
    // Key and value are both plain ident children, told apart by their order alone.
    EXPECT_EQ(spans(Rule::for_tag, "{% for k, v in m %}"),
              R"(for_tag(tag_start"{%" ident"k" ident"v" basic_expr_filter(basic_expr()"
              R"(dotted_square_bracket_ident"m")) tag_end"%}"))");
    EXPECT_EQ(spans(Rule::endblock_tag, "{% endblockcontent %}"),
              R"(endblock_tag(tag_start"{%" ident"content" tag_end"%}"))");
    EXPECT_EQ(spans(Rule::super_tag, "{{- super() -}}"), R"(super_tag(variable_start"{{-" variable_end"-}}"))");
    // No blank is allowed between `super` and its parentheses.
    EXPECT_EQ(spans(Rule::super_tag, "{{ super () }}"), std::nullopt);
    // Compares just the first 45 characters, which end inside the name logic_expr, so the shape of
    // the value is not tested here.
    EXPECT_EQ(spans(Rule::set_global_tag, "{% set_global x = 1 %}")->substr(0, 45),
              R"(set_global_tag(tag_start"{%" ident"x" logic_e)");
    // The set rule needs whitespace after `set`, so it does not take the start of `set_global` for
    // its own keyword.
    EXPECT_EQ(spans(Rule::set_tag, "{% set_global x = 1 %}"), std::nullopt);
    EXPECT_EQ(spans(Rule::filter_tag, "{% filter upper %}"), R"(filter_tag(tag_start"{%" ident"upper" tag_end"%}"))");
    // The trimming minus is visible only in the text of the start and end spans; the rules are the
    // same with or without it.
    EXPECT_EQ(spans(Rule::else_tag, "{%- else -%}"), R"(else_tag(tag_start"{%-" tag_end"-%}"))");
}

TEST(GrammarTags, CommentTextKeepsWhitespaceAndEndsAtFirstClose) {
    EXPECT_EQ(spans(Rule::comment_tag, "{# note #}"), R"(comment_tag(comment_start"{#" comment_text" note " comment_end"#}"))");
    // Both minuses belong to the marks, leaving "note" without them.
    EXPECT_EQ(spans(Rule::comment_tag, "{#-note-#}"),
              R"(comment_tag(comment_start"{#-" comment_text"note" comment_end"-#}"))");
    // A rule run as the entry may stop early: ` c #}` stays unread.
    EXPECT_EQ(spans(Rule::comment_tag, "{# a {# b #} c #}"),
              R"(comment_tag(comment_start"{#" comment_text" a {# b " comment_end"#}"))");
    // A minus ends the text only when `#}` follows it directly.
    EXPECT_EQ(spans(Rule::comment_tag, "{#a-b#}"), R"(comment_tag(comment_start"{#" comment_text"a-b" comment_end"#}"))");
}

}  // namespace
}  // namespace temra::parser
