// Tags and sections as the tree builder makes them, shown one node per line (see
// tree_text): marks as ws=<before><after>, "-" for a set flag.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "template-engine/tests/tree_test_support.hpp"

namespace {

using tree_test::tree_of;

// One table row: a template source and the exact text tree_of gives for it. That text is either
// the printed node lines or "error: " followed by the message. An empty expected string means the
// source parses without error to a list with no nodes.
struct Case {
    std::string source;
    std::string expected;
};

// Uses EXPECT, so a mismatch names its source and the remaining rows still run. tree_of is called
// without its trim flag, so a dash shows up in ws= while the blanks next to the tag stay in the
// text.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(tree_of(c.source), c.expected) << "source: " << c.source;
}

// Comments that open a template make no node, but once other content has started they do. In "{# a
// #}\n{# b #}" the first comment vanishes, the newline becomes a Text node, and the second comment
// is therefore kept. Newlines between and after the extends and import tags leave no Text either,
// so the {{ x }} row has three nodes.
TEST(TreeTags, TopLevel) {
    check({
        {"", ""},
        {"{# a #}{# b #}", ""},
        {"{# a #}\n{# b #}", "Text \"\\n\"\nCommentTag ws=.. \" b \"\n"},
        {"plain text", "Text \"plain text\"\n"},
        {"{# note #}{% extends 'base.html' %}", "ExtendsTag ws=.. \"base.html\"\n"},
        {"{%- extends 'base.html' -%}", "ExtendsTag ws=-- \"base.html\"\n"},
        {"{% import 'm.html' as m %}{% import \"n.html\" as n %}Hello",
         "ImportMacroTag ws=.. \"m.html\" as \"m\"\nImportMacroTag ws=.. \"n.html\" as \"n\"\nText \"Hello\"\n"},
        {"{% extends `b.html` %}\n{% import 'm.html' as m %}\n\n{{ x }}",
         "ExtendsTag ws=.. \"b.html\"\nImportMacroTag ws=.. \"m.html\" as \"m\"\nVariableTag ws=.. x\n"},
        {"{#- x -#}  a", "Text \"  a\"\n"},
        {"a{#- x -#}  b", "Text \"a\"\nCommentTag ws=-- \" x \"\nText \"  b\"\n"},
    });
}

// Several spellings end up in one form: a single include path becomes a one-item list, just like
// the bracketed form. In {{-1}} the dash is taken as the tag's left mark, so the value is 1 and
// not -1. The body of raw is kept as plain text, which is why {% if %} may stand there although it
// is a syntax error elsewhere. Outside a block, super() stays an ordinary function call in a
// VariableTag.
TEST(TreeTags, SmallTags) {
    check({
        {"{%- include 'a.html' -%}", "IncludeTag ws=-- [\"a.html\"] optional=false\n"},
        {"{% include 'a.html' %}", "IncludeTag ws=.. [\"a.html\"] optional=false\n"},
        {"{% include ['a.html', \"b.html\"] optional %}", "IncludeTag ws=.. [\"a.html\", \"b.html\"] optional=true\n"},
        {"{% include [] %}", "IncludeTag ws=.. [] optional=false\n"},
        {"{% include 'say \"x\"' %}", "IncludeTag ws=.. [\"say \\\"x\\\"\"] optional=false\n"},
        {"{{- x }}", "VariableTag ws=-. x\n"},
        {"{{ x -}}", "VariableTag ws=.- x\n"},
        {"{{-1}}", "VariableTag ws=-. 1\n"},
        {"{{ [1, 2] | length }}", "VariableTag ws=.. ([1, 2] | length())\n"},
        {"a{#- note -#}", "Text \"a\"\nCommentTag ws=-- \" note \"\n"},
        {"a{# x\n y #}", "Text \"a\"\nCommentTag ws=.. \" x\\n y \"\n"},
        {"{% raw %}{{ x }}{% if %}{% endraw %}", "Raw ws=.. \"{{ x }}{% if %}\" end_ws=..\n"},
        {"{%- raw %} a {% endraw -%}", "Raw ws=-. \" a \" end_ws=.-\n"},
        {"{% raw %}{% endraw %}", "Raw ws=.. \"\" end_ws=..\n"},
        {"{% set x = 1 %}", "SetTag ws=.. \"x\" global=false 1\n"},
        {"{% set_global x = a | upper %}", "SetTag ws=.. \"x\" global=true (a | upper())\n"},
        {"{%- set x = 1 -%}{%- set y=2 %}", "SetTag ws=-- \"x\" global=false 1\nSetTag ws=-. \"y\" global=false 2\n"},
        {"{% set flag = not a and b %}", "SetTag ws=.. \"flag\" global=false (not a And b)\n"},
        {"{% set xs = [3, 1, 2] | sort %}", "SetTag ws=.. \"xs\" global=false ([3, 1, 2] | sort())\n"},
        {"{{ super() }}", "VariableTag ws=.. super()\n"},
    });
}

// Inside a block, {{ super() }} becomes a SuperTag, also when an if stands between them, and the
// node prints no marks even if the source had dashes. The name after endblock is not compared with
// the opening one: "endblock b" closes block a without an error. A filter written without
// parentheses gives the same node as one with an empty argument list.
TEST(TreeTags, FilterSectionsAndBlocks) {
    check({
        {"{% filter upper %}a{% endfilter %}", "FilterSection ws=.. upper() end_ws=..\n  Text \"a\"\n"},
        {"{% filter upper() %}{% endfilter %}", "FilterSection ws=.. upper() end_ws=..\n"},
        {"{%- filter truncate(length=2) -%}{%- endfilter -%}", "FilterSection ws=-- truncate(length=2) end_ws=--\n"},
        {"{% filter f %}{% block b %}x{% endblock %}{% endfilter %}",
         "FilterSection ws=.. f() end_ws=..\n  Block ws=.. \"b\" end_ws=..\n    Text \"x\"\n"},
        {"{% block a %}{% endblock %}", "Block ws=.. \"a\" end_ws=..\n"},
        {"{%- block a -%}x{%- endblock -%}", "Block ws=-- \"a\" end_ws=--\n  Text \"x\"\n"},
        {"{% block a %}{% endblock b %}", "Block ws=.. \"a\" end_ws=..\n"},
        {"{% block a %}{{- super() -}}{% block b %}{% if c %}{{ super() }}{% endif %}{% endblock %}{% endblock %}",
         "Block ws=.. \"a\" end_ws=..\n  SuperTag\n  Block ws=.. \"b\" end_ws=..\n    If end_ws=..\n      if ws=.. c\n"
         "        SuperTag\n"},
    });
}

// A repeated argument name is no error, and the last one wins: (a=1, a=2) leaves Some(2), while
// (a=1, a) leaves None, so the earlier default is lost. Integer defaults must fit a signed 64-bit
// value with the sign included: -9223372036854775808 is the lowest one and passes, but the same
// digits without the minus are one above the maximum and fail.
TEST(TreeTags, MacroDefinitions) {
    check({
        {"{% macro m() %}x{% endmacro %}", "MacroDefinition ws=.. \"m\" args={} end_ws=..\n  Text \"x\"\n"},
        {"{% macro m(a, b=1, c='x', d=true, e=-2.5, f=False, g=\"y\", h=0.5) %}{% endmacro %}",
         "MacroDefinition ws=.. \"m\" args={\"a\": None, \"b\": Some(1), \"c\": Some(\"x\"), \"d\": Some(true), "
         "\"e\": Some(-2.5), \"f\": Some(false), \"g\": Some(\"y\"), \"h\": Some(0.5)} end_ws=..\n"},
        {"{% macro m(n=-9223372036854775808) %}{% endmacro %}",
         "MacroDefinition ws=.. \"m\" args={\"n\": Some(-9223372036854775808)} end_ws=..\n"},
        {"{% macro m(a=1, a=2) %}{% endmacro %}", "MacroDefinition ws=.. \"m\" args={\"a\": Some(2)} end_ws=..\n"},
        {"{% macro m(a=1, a) %}{% endmacro %}", "MacroDefinition ws=.. \"m\" args={\"a\": None} end_ws=..\n"},
        {"{% macro m() %}{% endmacro other %}", "MacroDefinition ws=.. \"m\" args={} end_ws=..\n"},
        {"{%- macro m() -%}{%- endmacro -%}", "MacroDefinition ws=-- \"m\" args={} end_ws=--\n"},
        {"{% if a %}{% macro m() %}{% endmacro %}{% endif %}",
         "If end_ws=..\n  if ws=.. a\n    MacroDefinition ws=.. \"m\" args={} end_ws=..\n"},
        {"{% macro m(n=9223372036854775808) %}{% endmacro %}", "error: Integer out of bounds: `9223372036854775808`"},
    });
}

// The grammar lets a loop have more than one else, and the last body replaces the earlier one: "b"
// is dropped and "c" stays. An else with an empty body still prints its "else" line, so it can be
// told apart from a loop without one. Dashes on the else tag leave no trace in the node, unlike
// those on for and endfor.
TEST(TreeTags, Loops) {
    check({
        {"{% for x in items %}a{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=items end_ws=..\n  Text \"a\"\n"},
        {"{% for k, v in obj %}{% endfor %}", "Forloop ws=.. key=\"k\" value=\"v\" container=obj end_ws=..\n"},
        {"{% for k,v in obj %}{% endfor %}", "Forloop ws=.. key=\"k\" value=\"v\" container=obj end_ws=..\n"},
        {"{% for x in [1, 2] | reverse %}{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=([1, 2] | reverse()) end_ws=..\n"},
        {"{% for x in f(a=1) %}{% endfor %}", "Forloop ws=.. key=None value=\"x\" container=f(a=1) end_ws=..\n"},
        {"{% for i in n + 1 %}{% endfor %}", "Forloop ws=.. key=None value=\"i\" container=(n Add 1) end_ws=..\n"},
        {"{% for x in xs %}a{% else %}b{% else %}c{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=xs end_ws=..\n  Text \"a\"\nelse\n  Text \"c\"\n"},
        {"{% for x in xs %}a{% else %}{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=xs end_ws=..\n  Text \"a\"\nelse\n"},
        {"{% for x in xs %}a{%- else -%}b{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=xs end_ws=..\n  Text \"a\"\nelse\n  Text \"b\"\n"},
        {"{%- for x in xs -%}{%- endfor -%}", "Forloop ws=-- key=None value=\"x\" container=xs end_ws=--\n"},
        {"{% for x in xs %}{% if x %}{% break %}{% endif %}{%- continue -%}{% endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=xs end_ws=..\n  If end_ws=..\n    if ws=.. x\n"
         "      BreakTag ws=..\n  ContinueTag ws=--\n"},
    });
}

// Each branch carries the marks of its own tag, and the marks of endif sit on the If node itself.
// An empty else is kept as a branch. In "not a in b or c is odd" the membership test binds first,
// then not, then or, which gives (not (a in b) Or (c is odd)).
TEST(TreeTags, Conditionals) {
    check({
        {"{% if a %}x{% endif %}", "If end_ws=..\n  if ws=.. a\n    Text \"x\"\n"},
        {"{% if a %}x{% elif b %}y{% elif c %}z{% else %}w{% endif %}",
         "If end_ws=..\n  if ws=.. a\n    Text \"x\"\n  elif ws=.. b\n    Text \"y\"\n  elif ws=.. c\n    Text \"z\"\n"
         "  else ws=..\n    Text \"w\"\n"},
        {"{% if a %}{% else %}{% endif %}", "If end_ws=..\n  if ws=.. a\n  else ws=..\n"},
        {"{% if a %}x{%- elif b -%}y{% endif %}", "If end_ws=..\n  if ws=.. a\n    Text \"x\"\n  elif ws=-- b\n    Text \"y\"\n"},
        {"{%- if a -%}{%- else -%}{%- endif -%}", "If end_ws=--\n  if ws=-- a\n  else ws=--\n"},
        {"{% if not a in b or c is odd %}{% endif %}", "If end_ws=..\n  if ws=.. (not (a in b) Or (c is odd))\n"},
        {"{% if a %}{% elif 99999999999999999999 %}{% endif %}", "error: Integer out of bounds: `99999999999999999999`"},
    });
}

// The long literal satisfies the grammar but exceeds a 64-bit integer, so the failure comes from
// building the tree and its message has no position. Each row puts the literal in a different
// place, and the error must travel from there to the top. In the first row the tags holding 1 and
// 2 are fine, yet no partial tree is returned.
TEST(TreeTags, ErrorsFailTheWholeTemplate) {
    check({
        {"{% block a %}{{ 1 }}{% block b %}{{ 2 }}{{ 99999999999999999999 }}{% endblock %}{% endblock %}",
         "error: Integer out of bounds: `99999999999999999999`"},
        {"{% set x = 99999999999999999999 %}", "error: Integer out of bounds: `99999999999999999999`"},
        {"{% for x in [99999999999999999999] %}{% endfor %}", "error: Integer out of bounds: `99999999999999999999`"},
        {"{% filter f(n=99999999999999999999) %}{% endfilter %}", "error: Integer out of bounds: `99999999999999999999`"},
        {"{% for x in xs %}{% else %}{{ 99999999999999999999 }}{% endfor %}",
         "error: Integer out of bounds: `99999999999999999999`"},
    });
}

TEST(TreeTags, SyntaxReportIsTheErrorMessage) {
    // Calls the parser directly, since tree_of would put "error: " in front of the report. Column
    // 12 is the b after the block name, counted from 1.
    auto block = temra::parser::parse("{% block a b %}{% endblock %}");
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error().display(),
              " --> 1:12\n"
              "  |\n"
              "1 | {% block a b %}{% endblock %}\n"
              "  |            ^---\n"
              "  |\n"
              "  = expected `%}` or `-%}`");
    // The two-digit line number widens the gutter by one blank compared with the report above. The
    // tab counts as one column, hence 10:2, and is copied into the marker line so that the caret
    // stays under the tag at any tab width.
    auto late = temra::parser::parse("1\n2\n3\n4\n5\n6\n7\n8\n9\n\t{% endif %}");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().display(),
              "  --> 10:2\n"
              "   |\n"
              "10 | \t{% endif %}\n"
              "   | \t^---\n"
              "   |\n"
              "   = unexpected tag; expected end of input or some content");
    EXPECT_FALSE(late.error().source());
}

// The rows cover break outside a loop, a macro or block inside one, comments without content, an
// elif after else, and blanks around the = of a macro default.
TEST(TreeTags, GrammarRejects) {
    // The grammar rejects these; the builder never sees them. {##} is no empty comment.
    for (const char* src : {"{% break %}", "{% block b %}{% break %}{% endblock %}", "{% for x in xs %}{% macro m() %}{% endmacro %}{% endfor %}",
                            "{% for x in xs %}{% block b %}{% endblock %}{% endfor %}", "{##}", "{#-#}", "a{##}",
                            "{% if a %}{% else %}{% elif b %}{% endif %}", "{% macro m(a = 1) %}{% endmacro %}"}) {
        // One blank after "error:" comes from tree_of and the other from the report's own indent,
        // which is a single blank for a one-digit line number. The arrow proves that the grammar
        // refused the source, because errors from building have no position.
        EXPECT_TRUE(tree_of(src).starts_with("error:  --> ")) << src << "\n" << tree_of(src);
    }
}

// Runs `fn` on a thread whose stack holds `bytes`.
void on_stack(size_t bytes, std::function<void()> fn) {
    // The stack size has to be in the attributes before pthread_create reads them; std::thread has
    // no way to set it.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the callable travels through the void* argument instead.
    auto body = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    // On failure this returns from on_stack alone. The caller then continues with its flag still
    // false, so its own check fails as well.
    ASSERT_EQ(pthread_create(&thread, &attr, body, &fn), 0);
    // The join keeps fn alive for as long as the thread uses it, and makes what the thread wrote
    // visible to the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(TreeTags, DeepestNestingBuildsOnASmallStack) {
    // Bodies nest about a thousand levels deep before the parser's nesting limit; the
    // builder recurses once per level and must fit in a modest thread stack (it took
    // about 3 KB a level, now under 1.5 KB).
    constexpr int levels = 990;
    struct Nest {
        std::string open, close;
    };
    const std::vector<Nest> kinds = {{"{% if a %}", "{% endif %}"},
                                     {"{% for x in xs %}", "{% endfor %}"},
                                     {"{% filter f %}", "{% endfilter %}"},
                                     {"{% block b %}", "{% endblock %}"},
                                     {"{% for x in xs %}{% if a %}", "{% endif %}{% endfor %}"}};
    for (const Nest& kind : kinds) {
        std::string source;
        // The combined for-and-if kind is the one with an opening text longer than 20 characters
        // (27, against at most 17). It opens two levels per copy, so 495 copies reach the same 990
        // levels.
        const int depth = kind.open.size() > 20 ? levels / 2 : levels;
        for (int i = 0; i < depth; ++i) source += kind.open;
        for (int i = 0; i < depth; ++i) source += kind.close;
        bool built = false;
        // 2560 KB over 990 levels leaves about 2.6 KB for each, so 3 KB a level would not fit and
        // 1.5 KB does. An overrun would crash the test program instead of failing an expectation.
        on_stack(2560 * 1024, [&] {
            // The tree is local to this lambda, so its nested nodes are also destroyed on the
            // small stack, which puts the destructors under the same limit as the builder.
            auto nodes = temra::parser::parse(source);
            // Nested blocks share a name here, which the grammar and builder allow.
            built = nodes.has_value() && nodes->size() == 1;
        });
        EXPECT_TRUE(built) << kind.open;
    }
}

}  // namespace
