// Whole templates: text, raw blocks, sections, which items stand in which body, the top
// imports, and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/grammar_test_support.hpp"

namespace temra::parser {
namespace {

using testing::spans;
using testing::template_ok;

using testing::TemplateCase;

// Checks how items combine into a whole template. Two tables compare acceptance: which sections
// may stand in which body, and what may surround the leading extends and import tags. The tests
// that follow compare rendered trees for the same constructs, then walk one tree through the Pair
// interface. The last one drives the parser into its depth limit and confirms that moderate
// nesting stays below it.
class TemplateAcceptance : public ::testing::TestWithParam<TemplateCase> {};
TEST_P(TemplateAcceptance, ParsesAsTemplate) { EXPECT_EQ(template_ok(GetParam().text), GetParam().ok); }

// A loop may have two else parts, an if just one, with elif before it. `break` is accepted in a
// loop body and in an if inside it, but not inside a filter or block section. A block directly in
// a loop fails, yet passes when a filter section lies between them. Macros may stand inside ifs at
// the top, also nested ones, but not in a block or loop. Raw text ends at the first endraw, so a
// second one is a stray tag and fails.
INSTANTIATE_TEST_SUITE_P(
    Sections, TemplateAcceptance,
    ::testing::Values(
        TemplateCase{"{% for x in xs %}a{% else %}b{% else %}c{% endfor %}", true},
        TemplateCase{"{% if a %}{% elif b %}{% else %}{% endif %}", true},
        TemplateCase{"{% if a %}{% else %}{% elif b %}{% endif %}", false},
        TemplateCase{"{% if a %}{% else %}{% else %}{% endif %}", false},
        TemplateCase{"{% for x in xs %}{% if x %}{% break %}{% endif %}{% endfor %}", true},
        TemplateCase{"{% for x in xs %}{% continue %}{% endfor %}", true},
        TemplateCase{"{% break %}", false}, TemplateCase{"{% block b %}{% break %}{% endblock %}", false},
        TemplateCase{"{% for x in xs %}{% filter upper %}{% break %}{% endfilter %}{% endfor %}", false},
        TemplateCase{"{% for x in xs %}{% block b %}{% endblock %}{% endfor %}", false},
        TemplateCase{"{% filter upper %}{% block b %}{% endblock %}{% endfilter %}", true},
        TemplateCase{"{% for x in xs %}{% filter f %}{% block b %}{% endblock %}{% endfilter %}{% endfor %}", true},
        TemplateCase{"{% if a %}{% macro m() %}{% endmacro %}{% endif %}", true},
        TemplateCase{"{% if a %}{% if b %}{% macro m() %}{% endmacro %}{% endif %}{% endif %}", true},
        TemplateCase{"{% block b %}{% macro m() %}{% endmacro %}{% endblock %}", false},
        TemplateCase{"{% for x in xs %}{% macro m() %}{% endmacro %}{% endfor %}", false},
        TemplateCase{"{% macro m() %}{% block b %}{% endblock %}{% endmacro %}", false},
        TemplateCase{"{% block a %}{% block b %}{% endblock %}{% endblock %}", true},
        TemplateCase{"{% block a %}x", false}, TemplateCase{"{% if a %}x", false},
        TemplateCase{"{% raw %}{{ x }}{% if {% endraw %}", true}, TemplateCase{"{% raw %}x", false},
        TemplateCase{"{% raw %}{% raw %}{% endraw %}{% endraw %}", false},
        TemplateCase{"a { b % c", true}, TemplateCase{"{% nope %}", false}, TemplateCase{"x {{", false}));

// One extends tag may come before or after the run of imports, not between them. Comments may
// precede it, with whitespace after the last comment but not before the first or between two. Any
// other text or comment ahead of an extends or import tag ends the leading part, and these tags
// are not accepted later.
INSTANTIATE_TEST_SUITE_P(
    TopImports, TemplateAcceptance,
    ::testing::Values(
        TemplateCase{"{% import 'a' as a %}{% import 'b' as b %}{% extends 'c' %}", true},
        TemplateCase{"{% extends 'c' %}{% import 'a' as a %}{% import 'b' as b %}", true},
        TemplateCase{"{% import 'a' as a %}{% extends 'c' %}{% import 'b' as b %}", false},
        TemplateCase{"{% extends 'a' %}{% extends 'b' %}", false}, TemplateCase{"x{% extends 'a' %}", false},
        TemplateCase{"{#a#}{#b#}\n{% extends 'a' %}", true}, TemplateCase{"\n{#a#}{% extends 'a' %}", false},
        TemplateCase{"{#a#}\n{#b#}{% extends 'a' %}", false}, TemplateCase{"{% extends'a' %}", false},
        TemplateCase{"{% import 'a'as a %}", false}, TemplateCase{"{%extends 'a'%}", true},
        TemplateCase{"{% extends `a` %}", true}, TemplateCase{"{% import \"a\" as\nns %}", true},
        TemplateCase{"{% extends 'a' %}{# c #}{% import 'b' as b %}", false}));

// The end marker is always a child of a parsed template, so even an empty one has a child.
TEST(GrammarTemplate, EmptyTextIsTemplateWithOnlyEndOfInput) {
    EXPECT_EQ(spans(Rule::template_, ""), R"(template(EOI""))");
}

// Single braces and percent signs open no tag, so they do not split the text.
TEST(GrammarTemplate, PlainTextIsOneContentSpan) {
    EXPECT_EQ(spans(Rule::template_, "a {b} 100% h\xC3\xA9"),
              "template(content(text\"a {b} 100% h\xC3\xA9\") EOI\"\")");
}

TEST(GrammarTemplate, RawBlocks) {
    // An unfinished `{% if` is kept as raw text, because only an endraw tag ends the block.
    EXPECT_EQ(spans(Rule::raw, "{% raw %}{{ x }}{% if{%- endraw   -%}"),
              R"(raw(raw_tag(tag_start"{%" tag_end"%}") raw_text"{{ x }}{% if" )"
              R"(endraw_tag(tag_start"{%-" tag_end"-%}")))");
    // An empty body still leaves a raw_text span, so the block has three children here as well.
    EXPECT_EQ(spans(Rule::raw, "{%raw%}{%endraw%}"),
              R"(raw(raw_tag(tag_start"{%" tag_end"%}") raw_text"" endraw_tag(tag_start"{%" tag_end"%}")))");
}

// An empty body leaves no for_content: the second else_tag is followed directly by endfor_tag.
// Code reading the children must go by rule, not by position.
TEST(GrammarTemplate, ForLoopKeepsBothElseParts) {
    EXPECT_EQ(spans(Rule::forloop, "{% for x in xs %}a{% else %}b{% else %}{% endfor %}"),
              R"(forloop(for_tag(tag_start"{%" ident"x" basic_expr_filter(basic_expr(dotted_square_bracket_ident"xs")) )"
              R"(tag_end"%}") for_content(text"a") else_tag(tag_start"{%" tag_end"%}") for_content(text"b") )"
              R"(else_tag(tag_start"{%" tag_end"%}") endfor_tag(tag_start"{%" tag_end"%}")))");
}

TEST(GrammarTemplate, SuperIsATagOnlyInBlockBodies) {
    const std::string in_block = *spans(Rule::template_, "{% block b %}{{ super() }}{% if a %}{{super()}}{% endif %}{% endblock %}");
    // The body of a block has its own content rule, in which `super()` is tried as a tag.
    EXPECT_NE(in_block.find("block_content(super_tag"), std::string::npos) << in_block;
    // An if inside a block uses a block-specific rule, so the `super()` within it is recognized
    // too.
    EXPECT_NE(in_block.find("block_if(if_tag"), std::string::npos);
    // No output tag anywhere means that both calls became super tags.
    EXPECT_EQ(in_block.find("variable_tag"), std::string::npos) << in_block;
    // With a space before the parentheses it is an output tag calling `super`.
    const std::string spaced = *spans(Rule::template_, "{% block b %}{{ super () }}{% endblock %}");
    EXPECT_NE(spaced.find("block_content(variable_tag"), std::string::npos) << spaced;
    // In top-level text, loops and macros the same characters parse as an ordinary call, so
    // whoever evaluates the tree meets `super` there as a function name.
    for (std::string_view elsewhere : {"{{ super() }}", "{% for x in xs %}{{ super() }}{% endfor %}",
                                       "{% macro m() %}{{ super() }}{% endmacro %}"}) {
        const std::string tree = *spans(Rule::template_, elsewhere);
        EXPECT_EQ(tree.find("super_tag"), std::string::npos) << tree;
        EXPECT_NE(tree.find("fn_call(ident\"super\")"), std::string::npos) << tree;
    }
}

TEST(GrammarTemplate, TopImportsAbsorbSurroundingWhitespace) {
    // The line breaks around the extends tag produce no content span, so the end marker follows it
    // directly.
    EXPECT_EQ(spans(Rule::template_, "{#a#}{#b#}\n{% extends 'x' %}\n\n"),
              R"(template(comment_tag(comment_start"{#" comment_text"a" comment_end"#}") )"
              R"(comment_tag(comment_start"{#" comment_text"b" comment_end"#}") )"
              R"(extends_tag(tag_start"{%" string"'x'" tag_end"%}") EOI""))");
    auto tree = TemraParser::parse(Rule::template_, "{#a#}\n{% extends 'x' %}\n");
    ASSERT_TRUE(tree);
    // The three children are the comment, the extends tag and the end marker.
    const auto top = tree->first().children().to_vector();
    // Must abort on a wrong size, as the next lines index into the vector.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1].rule(), Rule::extends_tag);
    // The absorbed line breaks are part of the span, so text() is more than the bare tag; its
    // tag_start and tag_end children mark the real edges.
    EXPECT_EQ(top[1].text(), "\n{% extends 'x' %}\n");
    EXPECT_EQ(spans(Rule::template_, "{% import 'm' as m %}Hi"),
              R"(template(import_macro_tag(tag_start"{%" string"'m'" ident"m" tag_end"%}") content(text"Hi") EOI""))");
}

// Text, comment and set tag become three sibling content spans rather than three children of one.
TEST(GrammarTemplate, ContentSpansHoldOneAlternative) {
    EXPECT_EQ(spans(Rule::template_, "a{# c #}{% set x = 1 %}"),
              R"(template(content(text"a") content(comment_tag(comment_start"{#" comment_text" c " comment_end"#}")) )"
              R"(content(set_tag(tag_start"{%" ident"x" logic_expr(logic_val(comparison_expr(comparison_val()"
              R"(basic_expr_filter(basic_expr(int"1")))))) tag_end"%}")) EOI""))");
}

TEST(GrammarTemplate, SpanApiNavigation) {
    // Must outlive the tree, whose spans point into this string.
    const std::string src = "{% if a %}x{% endif %}";
    auto tree = TemraParser::parse(Rule::template_, src);
    ASSERT_TRUE(tree);
    const Pair root = tree->first();
    EXPECT_EQ(root.rule(), Rule::template_);
    EXPECT_EQ(root.begin(), 0u);
    // The end offset is exclusive.
    EXPECT_EQ(root.end(), src.size());
    // One content span and the end marker.
    EXPECT_EQ(root.child_count(), 2u);
    // Two steps down, because the if section is wrapped in a content span.
    const Pair content_if = root.first_child().first_child();
    EXPECT_EQ(content_if.rule(), Rule::content_if);
    EXPECT_EQ(content_if.find(Rule::endif_tag)->text(), "{% endif %}");
    EXPECT_FALSE(content_if.has(Rule::else_tag));
    // Comparing with the start of the source works because this span begins at byte 0.
    EXPECT_EQ(content_if.text().data(), src.data());  // a slice, not a copy
    EXPECT_EQ(tree->top().size(), 1u);
}

// A silent entry rule leaves no root, so its children become the top pairs; the second case has
// two of them.
TEST(GrammarTemplate, SilentEntryYieldsChildSpans) {
    EXPECT_EQ(spans(Rule::basic_val, "f()"), R"(fn_call(ident"f"))");
    EXPECT_EQ(spans(Rule::top_imports, "{% extends 'a' %}{% import 'b' as b %}"),
              R"(extends_tag(tag_start"{%" string"'a'" tag_end"%}") )"
              R"(import_macro_tag(tag_start"{%" string"'b'" ident"b" tag_end"%}"))");
}

// Deep nesting ends in a syntax error instead of exhausting the stack.
TEST(GrammarTemplate, NestingLimit) {
    // The parentheses are balanced, so depth is the sole reason for this parse to fail.
    const std::string parens = "{{ " + std::string(100000, '(') + "1" + std::string(100000, ')') + " }}";
    auto deep = TemraParser::parse(Rule::template_, parens);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().cause, peg::FailureCause::TooDeep);
    // The failure carries the limit with it, which lets a report name the number.
    EXPECT_EQ(deep.error().depth_limit, MAX_RULE_DEPTH);

    std::string ifs;
    // Reaches the limit through nested sections instead of nested expressions.
    for (int i = 0; i < 100000; ++i) ifs += "{% if a %}";
    EXPECT_EQ(TemraParser::parse(Rule::template_, ifs).error().cause, peg::FailureCause::TooDeep);

    // Realistic depths stay well inside the limit.
    std::string nested = "{{ " + std::string(200, '(') + "1" + std::string(200, ')') + " }}";
    // Wraps from the inside out, so both depths add up: 200 parentheses lie beneath 100 open ifs.
    for (int i = 0; i < 100; ++i) nested = "{% if a %}" + nested + "{% endif %}";
    EXPECT_TRUE(template_ok(nested));
}

}  // namespace
}  // namespace temra::parser
