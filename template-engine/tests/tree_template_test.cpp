// Parsed templates: what Template::new_ collects, and its duplicate errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "template-engine/src/template.hpp"
#include "template-engine/tests/tree_test_support.hpp"

namespace {

using temra::Template;

// Fails the test but still returns a blank Template, because gtest's ASSERT macros cannot be used
// in a function that returns a value.
Template make(const std::string& source) {
    auto t = Template::new_("t.html", std::nullopt, source);
    EXPECT_TRUE(t) << (t ? "" : t.error().display());
    return t ? std::move(*t) : Template{};
}

// A source that builds gives "no error", which matches no message in the table, so a missing error
// fails its row.
std::string error_of(const std::string& source) {
    auto t = Template::new_("t.html", std::nullopt, source);
    return t ? "no error" : t.error().display();
}

// Sorted so that comparisons do not depend on the iteration order of the blocks container.
std::vector<std::string> block_names(const Template& t) {
    std::vector<std::string> names;
    for (const auto& [name, block] : t.blocks) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Without tags just the name and the syntax tree are filled. The ancestors and block chains are
// empty after new_ here.
TEST(TreeTemplate, NoTags) {
    Template t = make("just text\n");
    EXPECT_EQ(t.name, "t.html");
    EXPECT_FALSE(t.path);
    EXPECT_TRUE(t.macros.empty());
    EXPECT_TRUE(t.macro_imports.empty());
    EXPECT_TRUE(t.blocks.empty());
    EXPECT_FALSE(t.parent);
    EXPECT_TRUE(t.ancestors.empty());
    EXPECT_TRUE(t.block_chains.empty());
    EXPECT_EQ(t.ast.size(), 1u);
}

// Blocks are collected at the top level and inside other blocks, but not inside an if or a filter
// section. The two in_if blocks are therefore neither listed nor reported as duplicates. Repeated
// imports are kept, in source order.
TEST(TreeTemplate, CollectsParentImportsMacrosAndBlocks) {
    Template t = make(
        "{% extends 'base.html' %}{% import 'm.html' as m %}{% import 'm.html' as m %}"
        "{% macro a(x=1) %}A{% endmacro %}{% macro b() %}B{% endmacro %}"
        "{% block outer %}o{% block inner %}i{% endblock %}{% endblock %}"
        "{% if c %}{% block in_if %}{% endblock %}{% block in_if %}{% endblock %}"
        "{% macro in_if() %}{% endmacro %}{% endif %}"
        "{% filter f %}{% block in_filter %}{% endblock %}{% endfilter %}");
    ASSERT_TRUE(t.parent);
    EXPECT_EQ(*t.parent, "base.html");
    using Import = std::pair<std::string, std::string>;
    EXPECT_EQ(t.macro_imports, (std::vector<Import>{{"m.html", "m"}, {"m.html", "m"}}));
    // These are a and b; the macro inside the if is not collected.
    EXPECT_EQ(t.macros.size(), 2u);
    ASSERT_TRUE(t.macros.contains("a"));
    EXPECT_TRUE(t.macros.at("a").args.at("x"));
    EXPECT_EQ(block_names(t), (std::vector<std::string>{"inner", "outer"}));
    // The outer block's copy still holds the inner block.
    const auto& outer = t.blocks.at("outer");
    // The body is the text "o" followed by the inner block.
    ASSERT_EQ(outer.body.size(), 2u);
    EXPECT_TRUE(outer.body[1].is<temra::ast::nodes::Block>());
}

// new_ trims before it copies blocks and macros out of the tree. Copied earlier, the block would
// still hold "\n  hi \n" instead of "hi".
TEST(TreeTemplate, CopiesCarryTrimmedText) {
    Template t = make("{% block b -%}\n  hi \n{%- endblock %}{% macro m() -%} x {%- endmacro %}");
    EXPECT_EQ(temra::ast::tree_text(t.blocks.at("b").body), "Text \"hi\"\n");
    EXPECT_EQ(temra::ast::tree_text(t.macros.at("m").body), "Text \"x\"\n");
}

// Block names share one namespace across nesting levels, so a block may not reuse the name of one
// that encloses it. Macros clash by name even when their arguments differ. Errors from parsing
// come through with their message unchanged.
TEST(TreeTemplate, Errors) {
    struct Case {
        const char* source;
        const char* error;
    };
    Case cases[] = {
        {"{% block a %}{% endblock %}{% block a %}{% endblock %}", "Block `a` is duplicated"},
        {"{% block a %}{% block a %}{% endblock %}{% endblock %}", "Block `a` is duplicated"},
        {"{% block b %}{% endblock %}{% block o %}{% block b %}{% endblock %}{% endblock %}", "Block `b` is duplicated"},
        // Depth first: the blocks inside a block come before its following siblings.
        {"{% block a %}{% block x %}{% endblock %}{% endblock %}{% block x %}{% endblock %}{% block a %}{% endblock %}",
         "Block `x` is duplicated"},
        {"{% macro m() %}{% endmacro %}{% macro m(a) %}{% endmacro %}", "Macro `m` is duplicated"},
        // Blocks are checked before macros.
        {"{% macro m() %}{% endmacro %}{% macro m() %}{% endmacro %}{% block a %}{% endblock %}{% block a %}{% endblock %}",
         "Block `a` is duplicated"},
        {"{{ 99999999999999999999 }}", "Integer out of bounds: `99999999999999999999`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.source), c.error) << c.source;
    // A syntax error is checked by its position prefix alone, so the wording of the report can
    // change without breaking this test.
    auto syntax = Template::new_("t.html", std::nullopt, "{% if %}");
    ASSERT_FALSE(syntax);
    EXPECT_TRUE(syntax.error().display().starts_with(" --> 1:"));
}

// The name and the path are stored separately and as given; neither is derived from the other.
TEST(TreeTemplate, PathIsKept) {
    auto t = Template::new_("n", std::string("themes/a/n.html"), "x");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path, "themes/a/n.html");
}

}  // namespace
