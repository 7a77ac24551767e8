// Variable paths with square brackets, __publish_context, for loops over arrays,
// objects and strings, loop control, and the scoping of set and set_global.
#include "template-engine/src/renderer/call_stack.hpp"
#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

// An index is worked out first and joined into a dotted path, which is then looked up, so a[1][0]
// becomes a.1.0. A failed lookup reports both the written and the evaluated form. A failed index
// instead wraps the inner error after "because:", which is why o[a[i][z]] reports two nested paths
// before it reaches z.
TEST(RenderPaths, SquareBracketsAndTheirNotFoundTexts) {
    // The keys of o probe the path syntax. Through d and s, the keys x.y and s/t are found whole,
    // so a dot or slash in a string index does not split it. The key [y] exists too, but brackets
    // inside a quoted index are still read as an index, so that lookup fails on the variable y.
    const char* ctx = R"({"a": [[10, 11], [20, 21]], "o": {"k": "v", "x.y": 1, "s/t": 2, "[y]": 3},
                         "i": 1, "f": 1.0, "k": "k", "d": "x.y", "s": "s/t", "q": "a\"b", "n": null, "b": true})";
    // A quoted index is a literal key and a bare one is a variable, so -1 is looked up as a name
    // and does not count from the end. The float 1.0 enters the path as text and its dot splits
    // it: a[f] becomes a.1.0 and gives 20, while a[0][f] becomes a.0.1.0, which steps into the
    // number 11 and fails.
    run_cases({
        {"{{ a[0] }}|{{ a[1][0] }}|{{ a[i][i] }}|{{ o['k'] }}|{{ o[\"k\"] }}|{{ o[k] }}", ctx, "[10, 11]|20|21|v|v|v"},
        {"{{ o[d] }}|{{ o[s] }}|{{ o.k }}|{{ a.1.1 }}", ctx, "1|2|v|21"},
        {"{{ a[5] }}", ctx,
         "ERR: Failed to render 't.html' | Variable `a[5]` not found in context while rendering 't.html': the evaluated "
         "version was `a.5`. Maybe the index is out of bounds?"},
        {"{{ a[-1] }}", ctx,
         "ERR: Failed to render 't.html' | Variable a[-1] can not be evaluated because: Variable `-1` not found in "
         "context while rendering 't.html'"},
        {"{{ a[f] }}", ctx, "20"},
        {"{{ a[0][f] }}", ctx,
         "ERR: Failed to render 't.html' | Variable `a[0][f]` not found in context while rendering 't.html': the "
         "evaluated version was `a.0.1.0`. Maybe the index is out of bounds?"},
        {"{{ a[n] }}", ctx,
         "ERR: Failed to render 't.html' | Only variables evaluating to String or Number can be used as index (`n` of "
         "`a[n]`)"},
        {"{{ a[b] }}", ctx,
         "ERR: Failed to render 't.html' | Only variables evaluating to String or Number can be used as index (`b` of "
         "`a[b]`)"},
        {"{{ o[q] }}", ctx,
         "ERR: Failed to render 't.html' | Variable `o[q]` not found in context while rendering 't.html': the evaluated "
         "version was `o.\"a\"b\"`. Maybe the index is out of bounds?"},
        {"{{ o[missing] }}", ctx,
         "ERR: Failed to render 't.html' | Variable o[missing] can not be evaluated because: Variable `missing` not found "
         "in context while rendering 't.html'"},
        {"{{ o[a[i][z]] }}", ctx,
         "ERR: Failed to render 't.html' | Variable o[a[i][z]] can not be evaluated because: Variable a[i][z] can not be "
         "evaluated because: Variable `z` not found in context while rendering 't.html'"},
        {"{{ o[\"[y]\"] }}", ctx,
         "ERR: Failed to render 't.html' | Variable o[\"[y]\"] can not be evaluated because: Variable `y` not found in "
         "context while rendering 't.html'"},
        {"{{ o[`k`] }}", ctx,
         "ERR: Failed to render 't.html' | Variable o[`k`] can not be evaluated because: Variable ``k`` not found in "
         "context while rendering 't.html'"},
        {"{{ missing.x }}", ctx, "ERR: Failed to render 't.html' | Variable `missing.x` not found in context while rendering 't.html'"},
        {"{{ __publish_context.a }}", ctx,
         "ERR: Failed to render 't.html' | Variable `__publish_context.a` not found in context while rendering 't.html'"},
    });
}

// Plain dotted paths walk their parts through frame variables (borrowed and owned),
// loop items and the context alike.
TEST(RenderPaths, DottedPartsInEveryPlace) {
    // The object o has a key "0", so the same part is an index on an array and a key on an object.
    const char* ctx = R"({"a": [[10, 11], [20, 21]], "o": {"k": "v", "0": "zero", "n": {"m": [5]}}, "s": "str"})";
    // The value w is a new array holding a and 3, so w.0.1.0 reaches 20 and w.1 adds 3, printed as
    // 203. An index with a leading zero is not found although a.1 is, and a string has no numbered
    // parts. A missing v.m inside an if counts as false instead of failing the render.
    run_cases(
        {
            {"{{ a.1.0 }}|{{ o.0 }}|{{ o.n.m.0 }}|{{ o.n.m }}", ctx, "20|zero|5|[5]"},
            {"{% set v = a %}{{ v.1.1 }}|{% set w = [a, 3] %}{{ w.0.1.0 }}{{ w.1 }}", ctx, "21|203"},
            {"{% for x in a %}{{ x.1 }},{% endfor %}{% for x in value(v=a) %}{{ x.0 }},{% endfor %}", ctx, "11,21,10,20,"},
            {"{% for k, v in o %}{{ k }}{% if v.m %}{{ v.m.0 }}{% endif %};{% endfor %}", ctx, "0;k;n5;"},
            {"{% for x in a %}{{ loop.index }}{{ loop.last }}{% endfor %}", ctx, "1false2true"},
            {"{{ a.01 }}", ctx, "ERR: Failed to render 't.txt' | Variable `a.01` not found in context while rendering 't.txt'"},
            {"{{ a.2 }}", ctx, "ERR: Failed to render 't.txt' | Variable `a.2` not found in context while rendering 't.txt'"},
            {"{{ s.0 }}", ctx, "ERR: Failed to render 't.txt' | Variable `s.0` not found in context while rendering 't.txt'"},
            {"{% for x in a %}{{ loop.index.x }}{% endfor %}", ctx,
             "ERR: Failed to render 't.txt' | Variable `loop.index.x` not found in context while rendering 't.txt'"},
            {"{% for x in a %}{{ x.9 }}{% endfor %}", ctx,
             "ERR: Failed to render 't.txt' | Variable `x.9` not found in context while rendering 't.txt'"},
        },
        "t.txt");
}

// The dump and a plain lookup differ on a shadowed name. Inside the loop {{ x }} finds the inner
// 2, while the dump shows the outer 1. Loop variables and context entries are merged into the same
// object.
TEST(RenderPaths, PublishContextShowsEveryVisibleVariable) {
    // The dump is JSON indented by two spaces. The t.txt name keeps its quotes from being escaped.
    run_cases(
        {
            {"{% set x = 1 %}{% for v in [5] %}{% set x = 2 %}{{ x }}{{ __publish_context }}{% endfor %}", R"({"c": "ctx"})",
             "2{\n  \"c\": \"ctx\",\n  \"v\": 5,\n  \"x\": 1\n}"},
            {"{{ __publish_context }}", "{}", "{}"},
            {"{% for k, v in o %}{{ __publish_context }}{% endfor %}", R"({"o": {"a": [1, 2]}})",
             "{\n  \"k\": \"a\",\n  \"o\": {\n    \"a\": [\n      1,\n      2\n    ]\n  },\n  \"v\": [\n    1,\n    2\n  ]\n}"},
        },
        "t.txt");
}

// The shape of the container is checked before its length: an empty object looped over with a
// single name still fails for the missing key, while an empty array runs the else branch.
TEST(RenderLoops, ArraysObjectsStringsAndLoopVariables) {
    // Objects are walked in key order, not in the order written, and strings by visible character,
    // so e with a combining accent or a flag made of two code points is one item. In nested loops
    // the name loop means the innermost: [1, 2] prints index and length as 12 and 22, then [3]
    // prints 11. The loop has no length field, so loop.length falls through to the context's own
    // loop object and prints 9.
    run_cases(
        {
            {"{% for x in xs %}{{ loop.index }}{{ loop.index0 }}{{ loop.first }}{{ loop.last }}:{{ x }} {% endfor %}",
             R"({"xs": ["a", "b"]})", "10truefalse:a 21falsetrue:b "},
            {"{% for k, v in o %}{{ k }}={{ v }};{% endfor %}", R"({"o": {"b": 2, "a": 1, "c": [3]}})", "a=1;b=2;c=[3];"},
            {"{% for c in s %}[{{ c }}]{% endfor %}", R"({"s": "ab"})", "[a][b]"},
            {"{% for c in s %}[{{ c }}]{{ loop.last }}{% endfor %}", R"({"s": "e\u0301"})", "[e\u0301]true"},
            {"{% for c in s %}[{{ c }}]{% endfor %}", R"({"s": "🇫🇷x"})", "[🇫🇷][x]"},
            {"{% for x in xs %}{% for y in x %}{{ loop.index }}{{ x | length }}{% endfor %};{% endfor %}",
             R"({"xs": [[1, 2], [3]]})", "1222;11;"},
            {"{% for x in xs %}{{ x.name }}{{ loop.length }}{% endfor %}", R"({"xs": [{"name": "n"}], "loop": {"length": 9}})",
             "n9"},
            {"{% for x in [1, 'a'] %}{{ x }}{% endfor %}", "{}", "1a"},
            {"{% for x in value(v=xs) %}{{ x.a }}{% endfor %}", R"({"xs": [{"a": 1}, {"a": 2}]})", "12"},
            {"{% for k, v in value(v=o) %}{{ k }}{{ v.n }}{% endfor %}", R"({"o": {"a": {"n": 1}}})", "a1"},
            {"{% for x in xs %}x{% else %}empty{% endfor %}", R"({"xs": []})", "empty"},
            {"{% for x in xs %}x{% endfor %}|", R"({"xs": ""})", "|"},
            {"{% for a, b in xs %}{% endfor %}", R"({"xs": [1]})",
             "ERR: Failed to render 't.txt' | Tried to iterate using key value on variable `xs`, but it isn't an object/map"},
            {"{% for a, b in s %}{% endfor %}", R"({"s": "ab"})",
             "ERR: Failed to render 't.txt' | Tried to iterate using key value on variable `s`, but it isn't an object/map"},
            {"{% for a, b in [1] %}{% endfor %}", "{}",
             "ERR: Failed to render 't.txt' | Tried to iterate using key value on variable `an array literal`, but it "
             "isn't an object/map"},
            {"{% for a in o %}{% endfor %}", R"({"o": {}})",
             "ERR: Failed to render 't.txt' | Tried to iterate using key value on variable `o`, but it is missing a key"},
            {"{% for a in n %}{% endfor %}", R"({"n": 1})",
             "ERR: Failed to render 't.txt' | Tried to iterate on a container (`n`) that has a unsupported type"},
            {"{% for a in value() %}{% endfor %}", "{}",
             "ERR: Failed to render 't.txt' | Tried to iterate on a container (`value`) that has a unsupported type"},
            {"{% for a in 1 + 2 %}{% endfor %}", "{}",
             "ERR: Failed to render 't.txt' | Forloop containers have to be an ident or a function call (tried to iterate "
             "on 'Math(MathExpr { lhs: Expr { val: Int(1), negated: false, filters: [] }, rhs: Expr { val: Int(2), "
             "negated: false, filters: [] }, operator: Add })')"},
            {"{% for a in missing %}{% endfor %}", "{}",
             "ERR: Failed to render 't.txt' | Variable `missing` not found in context while rendering 't.txt'"},
        },
        "t.txt");
}

// Both tags act through an enclosing if. Output written before a break stays and the rest of that
// pass is dropped, so the first case ends at "2!" without its comma. In nested loops only the
// inner one stops: x = 1 prints 1 and breaks at y = 2, then x = 2 prints 12.
TEST(RenderLoops, BreakContinueAndTheirErrors) {
    run_cases(
        {
            {"{% for x in xs %}{{ x }}{% if x == 2 %}!{% break %}{{ x }}{% endif %},{% endfor %}", R"({"xs": [1, 2, 3]})",
             "1,2!"},
            {"{% for x in xs %}{% if x == 2 %}{% continue %}{% endif %}{{ x }}{% endfor %}", R"({"xs": [1, 2, 3]})", "13"},
            {"{% for x in xs %}{% for y in xs %}{% if y > x %}{% break %}{% endif %}{{ y }}{% endfor %};{% endfor %}",
             R"({"xs": [1, 2]})", "1;12;"},
        },
        "t.txt");
    // Outside a loop, break and continue cannot be parsed; the call stack guards anyway.
    Context ctx;
    Template tpl;
    tpl.name = "x";
    // The stack is built directly, without a render, because templates cannot reach these errors.
    // It has entered no loop, so each of the three calls below must return its error.
    CallStack stack(ctx, tpl);
    EXPECT_EQ(stack.break_for_loop().error().display(), "Attempted `break` while not in `for loop`");
    EXPECT_EQ(stack.continue_for_loop().error().display(), "Attempted `continue` while not in `for loop`");
    EXPECT_EQ(stack.increment_for_loop().error().display(), "Attempted `increment` while not in `for loop`");
}

// A set writes to the innermost scope, which for a loop body lasts a single pass. A set_global
// inside a loop reaches past the loop, but not out of an included template.
TEST(RenderScopes, SetAndSetGlobal) {
    Templates tpls = {
        {"inc", "{% set i = 'inner' %}{% set_global g = 'inc-global' %}{{ x }}{{ outer }}"},
        {"loop", "{% for x in [1, 2] %}{% if x == 2 %}[{{ s | default(value='gone') }}]{% endif %}{% set s = x %}"
                 "{% set_global g = x %}{{ s }}{% endfor %}|{{ s | default(value='unset') }}|{{ g }}"},
        {"include", "{% set outer = 'o' %}{% for x in ['a'] %}{% include 'inc' %}{% endfor %}|"
                    "{{ i | default(value='no i') }}|{{ g | default(value='no g') }}"},
        {"shadow", "{% set x = 'origin' %}{% for x in ['item'] %}{{ x }}{% set x = 'set' %}{{ x }}{% endfor %}{{ x }}"},
        {"member2", "{% for a in xs %}{% set a = x %}{{ a.b }}{% endfor %}"},
        {"ctx", "{% set v = 2 %}{{ v }}"},
    };
    // The second pass prints [gone] because the s of the first pass was dropped before it began.
    // After the loop s is unset, but g keeps the last value, 2.
    EXPECT_EQ(render(tpls, "loop"), "1[gone]2|unset|2");
    // The included template reads the caller's loop item and its outer variable, giving "ao", yet
    // neither its set nor its set_global is seen by the caller afterwards.
    EXPECT_EQ(render(tpls, "include"), "ao|no i|no g");
    // Inside the loop a set hides the item of the same name, and the outer x is untouched once the
    // loop ends.
    EXPECT_EQ(render(tpls, "shadow"), "itemsetorigin");
    // The assigned a is {"c": 1} and has no b, so the dotted lookup goes on to the loop item of
    // the same name instead of failing.
    EXPECT_EQ(render(tpls, "member2", R"({"xs": [{"b": "loop b"}], "x": {"c": 1}})"), "loop b");
    // A template's own variable is found before a context entry of the same name.
    EXPECT_EQ(render(tpls, "ctx", R"({"v": 1})"), "2");
}

// Lookups lend what a frame holds instead of copying it; whatever outlives the
// evaluation (an assignment, a loop container) must take its own copy, or it would read
// a value that was replaced or died with its loop.
TEST(RenderScopes, KeptValuesOutliveTheirSource) {
    // Each case replaces or drops the source and then reads the kept value. Replacing xs with 0 in
    // the first pass must not disturb the running loop, which still prints 123 before the final 0.
    // The "12a" case does the same from a loop nested in a filter section and an if. In the last
    // case each pass reads the outer a again, so the second prints [[x], 2] and not a list grown
    // from the first pass.
    run_cases(
        {
            {"{% set a = [1, 2] %}{% set b = a %}{% set a = 3 %}{{ b }}{{ a }}", "{}", "[1, 2]3"},
            {"{% set o = value(v=obj) %}{% set n = o.inner %}{% set o = 1 %}{{ n.k }}{{ o }}",
             R"({"obj": {"inner": {"k": "kept"}}})", "kept1"},
            {"{% for x in value(v=xs) %}{% set_global last = x %}{% endfor %}{{ last }}", R"({"xs": [[1], [2]]})",
             "[2]"},
            {"{% for x in value(v=xs) %}{% set_global seen = x %}{% endfor %}{{ seen.a }}",
             R"({"xs": [{"a": 1}, {"a": 2}]})", "2"},
            {"{% set xs = [1, 2, 3] %}{% for x in xs %}{% set_global xs = 0 %}{{ x }}{% endfor %}{{ xs }}", "{}",
             "1230"},
            {"{% set xs = [1, 2] %}{% for x in xs %}{% if x %}{% filter upper %}{% for y in [x] %}"
             "{% set_global xs = 'a' %}{% endfor %}{% endfilter %}{% endif %}{{ x }}{% endfor %}{{ xs }}",
             "{}", "12a"},
            {"{% set xs = value(v=ys) %}{% for x in xs %}{% set y = x %}{{ y.a }}{% endfor %}{{ xs | length }}",
             R"({"ys": [{"a": 1}, {"a": 2}]})", "122"},
            {"{% set a = ['x'] %}{% for i in [1, 2] %}{% set a = [a, i] %}{{ a }};{% endfor %}{{ a }}", "{}",
             "[[x], 1];[[x], 2];[x]"},
        },
        "t.txt");
    // A macro argument lent from the caller's frame, then replaced inside the macro.
    Templates tpls = {
        {"m", "{% macro m(v) %}{{ v }}{% set v = 'new' %}{{ v }}{% endmacro %}"},
        {"t", "{% import 'm' as m %}{% set a = ['old'] %}{{ m::m(v=a) }}{{ a }}"},
    };
    // The macro prints the lent value and then its own replacement. The caller's a must still be
    // [old] afterwards, so the assignment may not write through to the caller.
    EXPECT_EQ(render(tpls, "t"), "[old]new[old]");
}

}  // namespace
}  // namespace temra::render_test
