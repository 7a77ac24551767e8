// The whitespace-control pass over parsed templates.
#include <gtest/gtest.h>

#include "template-engine/tests/tree_test_support.hpp"

namespace {

using tree_test::tree_of;

// A source and its tree after trimming. The marks stay in the expected lines, since the pass
// changes texts and leaves the recorded dashes alone.
struct Case {
    std::string source;
    std::string expected;
};

// A dash trims the Text node directly next to it on its own side, newlines included. A text with
// nothing left is removed: in the third row the blanks between x and y vanish and two VariableTags
// remain.
TEST(TreeWhitespace, Marks) {
    std::vector<Case> cases = {
        {" a {{ x }} b \n", "Text \" a \"\nVariableTag ws=.. x\nText \" b \\n\"\n"},
        {"a {{- x -}} b", "Text \"a\"\nVariableTag ws=-- x\nText \"b\"\n"},
        {"{{ x -}}  \n {{ y }}", "VariableTag ws=.- x\nVariableTag ws=.. y\n"},
        {"text \n {%- set v = 1 %}", "Text \"text\"\nSetTag ws=-. \"v\" global=false 1\n"},
        {"  \n{%- set v = 1 %}", "SetTag ws=-. \"v\" global=false 1\n"},
        {"a {#- c -#}\n b", "Text \"a\"\nCommentTag ws=-- \" c \"\nText \"b\"\n"},
        {"{% include 'a' -%}  x  {%- include 'b' %}",
         "IncludeTag ws=.- [\"a\"] optional=false\nText \"x\"\nIncludeTag ws=-. [\"b\"] optional=false\n"},
        {"{{ x -}}   ", "VariableTag ws=.- x\n"},
        // Comments that open the template make no node, so their marks trim nothing.
        {"{#- x -#}  a", "Text \"  a\"\n"},
        // A tag right after another tag trims nothing, even when an earlier text ends in blanks.
        {"a  {{ x }}{{- y }}", "Text \"a  \"\nVariableTag ws=.. x\nVariableTag ws=-. y\n"},
        // White_Space characters: no-break and ideographic spaces go, a zero-width space stays.
        {"a\u00a0\u3000{{- x }}", "Text \"a\"\nVariableTag ws=-. x\n"},
        {"a\u200b {{- x }}", "Text \"a\\u{200b}\"\nVariableTag ws=-. x\n"},
    };
    // The true flag runs the pass without outer marks, so blanks at the very start and end of a
    // template survive unless a tag beside them has a dash.
    for (const auto& c : cases) EXPECT_EQ(tree_of(c.source, true), c.expected) << "source: " << c.source;
}

// The inner marks, the second of ws and the first of end_ws, trim the raw text itself, while the
// outer two act on the neighbouring texts. With {%- endraw alone, " x " becomes " x". A raw node
// trimmed to nothing stays with an empty string, whereas a Text node would be dropped.
TEST(TreeWhitespace, RawBlocks) {
    std::vector<Case> cases = {
        {"{% raw -%} x {%- endraw %}", "Raw ws=.- \"x\" end_ws=-.\n"},
        {"{% raw -%}   {% endraw %}", "Raw ws=.- \"\" end_ws=..\n"},
        {"{% raw %} x {% endraw %}", "Raw ws=.. \" x \" end_ws=..\n"},
        {"{% raw %} x {%- endraw %}", "Raw ws=.. \" x\" end_ws=-.\n"},
        {"a {%- raw %} x {% endraw -%} b", "Text \"a\"\nRaw ws=-. \" x \" end_ws=.-\nText \"b\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tree_of(c.source, true), c.expected) << "source: " << c.source;
}

// The opening tag's right mark trims the start of the body and the closing tag's left mark trims
// its end. In an if, a branch ends at the next branch's tag, or at endif for the last one: "x {%-
// elif b %}y {% endif %}" gives "x" but keeps "y ". Dashes on super() trim nothing, because a
// SuperTag carries no marks.
TEST(TreeWhitespace, Bodies) {
    std::vector<Case> cases = {
        {"{% block b -%}\n  hi\n{%- endblock %}", "Block ws=.- \"b\" end_ws=-.\n  Text \"hi\"\n"},
        {"{% block b -%}{{ super() }}  x{% endblock %}", "Block ws=.- \"b\" end_ws=..\n  SuperTag\n  Text \"x\"\n"},
        {"{% block b %} {{- super() -}} x{% endblock %}",
         "Block ws=.. \"b\" end_ws=..\n  Text \" \"\n  SuperTag\n  Text \" x\"\n"},
        {"{% macro m() -%}  x  {%- endmacro %}", "MacroDefinition ws=.- \"m\" args={} end_ws=-.\n  Text \"x\"\n"},
        {"{% filter f -%} x {%- endfilter %}", "FilterSection ws=.- f() end_ws=-.\n  Text \"x\"\n"},
        {"a {%- block b %} x {% endblock -%} c", "Text \"a\"\nBlock ws=-. \"b\" end_ws=.-\n  Text \" x \"\nText \"c\"\n"},
        {"{% if a -%} x {%- elif b -%} y {%- else -%} z {%- endif %}",
         "If end_ws=-.\n  if ws=.- a\n    Text \"x\"\n  elif ws=-- b\n    Text \"y\"\n  else ws=--\n    Text \"z\"\n"},
        {"foo  {%- if a %}x{% endif -%}  bar", "Text \"foo\"\nIf end_ws=.-\n  if ws=-. a\n    Text \"x\"\nText \"bar\"\n"},
        {"{% if a %}x {%- elif b %}y {% endif %}", "If end_ws=..\n  if ws=.. a\n    Text \"x\"\n  elif ws=-. b\n    Text \"y \"\n"},
        {"{% if a %}x {% else %}y {%- endif %}", "If end_ws=-.\n  if ws=.. a\n    Text \"x \"\n  else ws=..\n    Text \"y\"\n"},
        {"{% if a %}x {%- else %}y {% endif %}", "If end_ws=..\n  if ws=.. a\n    Text \"x\"\n  else ws=-.\n    Text \"y \"\n"},
        {"{% if a %}x {%- endif %}", "If end_ws=-.\n  if ws=.. a\n    Text \"x\"\n"},
        {"{% for x in xs -%} a {%- endfor %}", "Forloop ws=.- key=None value=\"x\" container=xs end_ws=-.\n  Text \"a\"\n"},
        // The loop's else tag records no marks: the endfor's dash trims the loop body, and
        // inside the else part only the marks of its own tags apply.
        {"{% for x in xs %}a {% else %} b {{- y -}} c {%- endfor %}",
         "Forloop ws=.. key=None value=\"x\" container=xs end_ws=-.\n  Text \"a\"\nelse\n  Text \" b\"\n"
         "  VariableTag ws=-- y\n  Text \"c \"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tree_of(c.source, true), c.expected) << "source: " << c.source;
}

TEST(TreeWhitespace, OuterMarksOnAList) {
    using namespace temra::ast;
    // The tag in the middle has no marks, so any trimming here must come from the marks passed
    // with the list.
    NodeList list = {nodes::Text{"  a  "}, nodes::VariableTag{{}, Expr(ExprVal::ident("x"))}, nodes::Text{" \n "}};
    // The outer marks reach the two ends of the list: "  a  " loses its leading blanks but keeps
    // those facing the tag, and the last text is all blanks, so it is removed.
    auto trimmed = temra::whitespace::remove_whitespace(list, WS{true, true});
    EXPECT_EQ(tree_text(trimmed), "Text \"a  \"\nVariableTag ws=.. Expr { val: Ident(\"x\"), negated: false, filters: [] }\n");
    // Without outer marks the list comes back equal. This also relies on the first call having
    // left list unchanged.
    auto untouched = temra::whitespace::remove_whitespace(list, std::nullopt);
    EXPECT_EQ(untouched, list);
}

}  // namespace
