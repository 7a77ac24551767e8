// Inheritance with blocks and super(), macros (imported, self-called, defaulted),
// includes, the error-location texts and the recursion limits.
#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

// The entries form several separate inheritance trees in one set, so each expectation below names
// the leaf to render and the set decides which definition of a block is met first and what super()
// reaches next.
TEST(RenderInheritance, SuperOverThreeLevels) {
    Templates tpls = {
        {"root", "<{% block b %}root{% endblock %}|{% block other %}o{% endblock %}>outside"},
        {"middle", "{% extends 'root' %}ignored{% block b %}mid({{ super() }}){% endblock %}"},
        {"child", "{% extends 'middle' %}{% block b %}child({{ super() }}{{ super() }}){% endblock %}"},
        {"skip", "{% extends 'plain' %}{% block b %}skip({{ super() }}){% endblock %}"},
        {"plain", "{% extends 'root' %}"},
        {"only_middle", "{% extends 'middle' %}{% block other %}x{% endblock %}"},
        {"top", "{% block b %}{{ super() }}{% endblock %}"},
        {"nested_root", "{% block outer %}[{% block inner %}ri{% endblock %}]{% endblock %}"},
        {"nested_child",
         "{% extends 'nested_root' %}{% block outer %}<{% block inner %}ci{% endblock %}/{{ super() }}>{% endblock %}"},
        {"in_if", "{% extends 'if_root' %}{% if true %}{% block c %}child{% endblock %}{% endif %}"},
        {"over_if", "{% extends 'if_root' %}{% block c %}child{% endblock %}"},
        {"if_root", "{% if true %}{% block c %}root-if{% endblock %}{% endif %}"},
        {"loop_root", "{% block list %}{% for x in [1, 2] %}r{{ x }}{% endfor %}{% endblock %}"},
        {"loop_child", "{% extends 'loop_root' %}{% block list %}{% for x in ['a', 'b'] %}c{{ x }}{{ loop.index }}"
                       "{% endfor %}({{ super() }}){% endblock %}"},
        {"block_per_item", "{% for x in ['a', 'b'] %}{% include 'item_block' %}{% endfor %}"},
        {"item_block", "{% block item %}<{{ x }}>{% endblock %}"},
    };
    // Both super() calls render the middle definition afresh, and each of those reaches root's,
    // giving mid(root) twice. The word ignored stands outside any block of an extending template
    // and is dropped, while root's own text around its blocks stays.
    EXPECT_EQ(render(tpls, "child"), "<child(mid(root)mid(root))|o>outside");
    // The parent 'plain' defines no block b, so super() passes over it to root's definition
    // instead of failing.
    EXPECT_EQ(render(tpls, "skip"), "<skip(root)|o>outside");
    // The leaf overrides just the other block; b still comes from 'middle', the nearest template
    // that defines it.
    EXPECT_EQ(render(tpls, "only_middle"), "<mid(root)|x>outside");
    EXPECT_EQ(render(tpls, "top"),
              "ERR: Failed to render 'top' | Tried to use super() in the top level block");
    // super() renders root's outer block, but the inner block inside it is looked up again from
    // the leaf, so the brackets hold ci and not ri.
    EXPECT_EQ(render(tpls, "nested_child"), "<ci/[ci]>");
    // A block that an extending template wraps in an if does not count as an override. The reverse
    // case on the next line does: root may keep its block inside an if and a plain child block
    // still replaces it.
    EXPECT_EQ(render(tpls, "in_if"), "root-if");
    EXPECT_EQ(render(tpls, "over_if"), "child");
    // The child's loop has ended when super() runs, and root's loop binds its own x, so the two
    // loops do not mix: ca1cb2 first, then r1r2.
    EXPECT_EQ(render(tpls, "loop_child"), "ca1cb2(r1r2)");
    // The block lives in the included template, yet it reads x from the loop around the include
    // and is rendered once per item.
    EXPECT_EQ(render(tpls, "block_per_item"), "<a><b>");
}

TEST(RenderInheritance, ChainErrorsAtLoad) {
    // Builds a new set for each case, so the chain checks see just the templates passed in.
    // Nothing is rendered: these errors come from adding the templates.
    auto load = [](Templates tpls) {
        Temra t;
        auto r = t.add_raw_templates(tpls);
        return r ? std::string("ok") : chain_text(r.error());
    };
    // The chain lists the names walked to and not the start, so a template extending itself shows
    // a single entry.
    EXPECT_EQ(load({{"a", "{% extends 'a' %}"}}),
              "Circular extend detected for template 'a'. Inheritance chain: `[\"a\"]`");
    // Which template the walk meets first is not defined; each start names its own chain.
    std::string cycle = load({{"a", "{% extends 'b' %}"}, {"b", "{% extends 'c' %}"}, {"c", "{% extends 'b' %}"}});
    // Starting at a, which is outside the loop, the walk goes b, c, b and stops at the first name
    // met twice. Starting at b it goes c, b, and at c it goes b, c, because the start counts as
    // already met.
    EXPECT_TRUE(cycle == R"(Circular extend detected for template 'a'. Inheritance chain: `["b", "c", "b"]`)" ||
                cycle == R"(Circular extend detected for template 'b'. Inheritance chain: `["c", "b"]`)" ||
                cycle == R"(Circular extend detected for template 'c'. Inheritance chain: `["b", "c"]`)")
        << cycle;
    EXPECT_EQ(load({{"a", "{% extends 'gone' %}"}}),
              "Template 'a' is inheriting from 'gone', which doesn't exist or isn't loaded.");
    EXPECT_EQ(load({{"a", "{% import 'm' as m %}"}}),
              "Template `a` loads macros from `m` which isn't present in Temra");
    // The prefix up to and including the separator is 22 characters long; cutting there leaves the
    // parser's own report out of the comparison.
    EXPECT_EQ(load({{"a", "{{ x"}}).substr(0, 22), "Failed to parse 'a' | ");
    // A failed build keeps the templates; a later good build fills the chains.
    Temra t;
    // The add reports failure because 'y' is absent, but 'x' stays in the set with no ancestors
    // filled in, which the next line checks.
    ASSERT_FALSE(t.add_raw_templates(Templates{{"x", "{% extends 'y' %}{% block a %}{% endblock %}"}}));
    EXPECT_TRUE(t.get_template("x")->ancestors.empty());
    ASSERT_TRUE(t.add_raw_template("y", "{% block a %}{% endblock %}"));
    // Adding 'y' also completes 'x', which was not added again. Its chain for block a then holds
    // two definitions, its own and the one from 'y'.
    EXPECT_EQ(t.get_template("x")->ancestors, std::vector<std::string>{"y"});
    EXPECT_EQ(t.get_template("x")->block_chains.at("a").size(), 2u);
    EXPECT_TRUE(t.get_template("y")->ancestors.empty());
}

TEST(RenderMacros, ImportedSelfCalledAndDefaulted) {
    Templates tpls = {
        {"m", "{% macro greet(name, greeting='hi') %}{{ greeting }} {{ name }}{% endmacro %}"
              "{% macro count(n) %}{{ n }}{% if n > 1 %},{{ self::count(n=n - 1) }}{% endif %}{% endmacro %}"
              "{% macro outer() %}[{{ self::inner() }}]{% endmacro %}{% macro inner() %}m-inner{% endmacro %}"
              "{% macro caller_var() %}{{ x | default(value='no x') }}/{{ g }}{% endmacro %}"
              "{% macro fails() %}{{ missing }}{% endmacro %}"
              "{% macro loop_fails() %}{% for i in [1] %}{{ missing }}{% endfor %}{% endmacro %}"
              "{% macro forever(n) %}{{ self::forever(n=n) }}{% endmacro %}"},
        {"n", "{% import 'm' as m %}{% macro helper() %}n-helper{% endmacro %}"},
        {"use", "{% import 'm' as m %}{{ m::greet(name='<you>') }}|{{ m::greet(name='a', greeting='yo') }}|"
                "{{ m::count(n=3) }}|{{ m::outer() }}|{{ self::greet(name='s') }}|{% set x = 1 %}{{ m::caller_var() }}"},
        {"missing_arg", "{% import 'm' as m %}{{ m::greet(greeting='a') }}"},
        {"positional", "{% import 'm' as m %}{{ m::greet('a') }}"},
        {"extra", "{% import 'm' as m %}{{ m::greet(name='a', other=boom()) }}"},
        {"no_ns", "{{ q::greet(name='a') }}"},
        {"no_macro", "{% import 'm' as m %}{{ m::nothing() }}"},
        {"transitive", "{% import 'n' as n %}{{ m::greet(name='t') }}{{ n::helper() }}"},
        {"fails", "{% import 'm' as m %}{{ m::fails() }}"},
        {"loop_fails", "{% import 'm' as m %}{{ m::loop_fails() }}"},
        {"forever", "{% import 'm' as m %}{{ m::forever(n=1) }}"},
        {"cond", "{% import 'm' as m %}{% if m::inner() %}T{% endif %}"},
        {"math", "{% import 'm' as m %}{{ m::inner() + 1 }}"},
        {"defines", "{% macro d() %}{% endmacro %}x"},
        {"twice", "{% import 'm' as a %}{% import 'n' as a %}{{ a::helper() }}"},
        {"base", "{% import 'm' as m %}{% block b %}{% endblock %}"},
        {"ext", "{% extends 'base' %}{% block b %}{{ m::greet(name='inherited') }}{% endblock %}"},
        {"cyc1", "{% import 'cyc2' as c %}{% macro one() %}1{{ c::two() }}{% endmacro %}"},
        {"cyc2", "{% import 'cyc1' as c %}{% macro two() %}2{% endmacro %}"},
        {"cyc", "{% import 'cyc1' as c %}{{ c::one() }}"},
    };
    const char* ctx = R"({"g": "global"})";
    // Template names match exactly: asking for use.html does not fall back to the entry named use.
    EXPECT_EQ(render(tpls, "use.html", ctx), "ERR: Template 'use.html' not found");
    // The name has no html ending, so the angle brackets in the first greeting stay unescaped.
    // count passes n - 1 to itself until n is 1, giving 3,2,1. The last call shows what a macro
    // sees: the caller's x, set just before, is hidden and the default is used, while g from the
    // render context is readable.
    EXPECT_EQ(render(tpls, "use", ctx), "hi <you>|yo a|3,2,1|[m-inner]|hi s|no x/global");
    EXPECT_EQ(render(tpls, "missing_arg"),
              "ERR: Failed to render 'missing_arg' | Macro `greet` is missing the argument `name`");
    // An unnamed argument does not fill the first parameter, so the message is the same as for a
    // call that leaves name out.
    EXPECT_EQ(render(tpls, "positional"),
              "ERR: Failed to render 'positional' | Macro `greet` is missing the argument `name`");
    // An argument the macro does not declare is passed over without an error, in contrast to a
    // declared one without a default that is left out.
    EXPECT_EQ(render(tpls, "extra"), "hi a");
    EXPECT_EQ(render(tpls, "no_ns"),
              "ERR: Failed to render 'no_ns' | Macro namespace `q` was not found in template `no_ns`. Have you maybe "
              "forgotten to import it, or misspelled it?");
    EXPECT_EQ(render(tpls, "no_macro"), "ERR: Failed to render 'no_macro' | Macro `m::nothing` not found in template `no_macro`");
    // The template imports just 'n', yet the m namespace resolves too, because 'n' imports 'm'
    // under that name.
    EXPECT_EQ(render(tpls, "transitive"), "hi tn-helper");
    // The outer message names the macro by the namespace used at the call, while the inner one
    // names 'm', the template that holds the macro's body.
    EXPECT_EQ(render(tpls, "fails"),
              "ERR: Failed to render 'fails': error while rendering macro `m::fails` | Variable `missing` not found in "
              "context while rendering 'm'");
    // The same failure inside a for loop of the macro loses the part of the outer message that
    // names the macro; the inner text is unchanged.
    EXPECT_EQ(render(tpls, "loop_fails"),
              "ERR: Failed to render 'loop_fails' | Variable `missing` not found in context while rendering 'm'");
    EXPECT_EQ(render(tpls, "forever"),
              "ERR: Failed to render 'forever': error while rendering macro `self::forever` | Macro `self::forever` is "
              "nested more than 128 levels deep");
    // A macro call used as a condition is judged by the text it gives, and m-inner is not empty.
    EXPECT_EQ(render(tpls, "cond"), "T");
    EXPECT_EQ(render(tpls, "math"), "ERR: Failed to render 'math' | Tried to do math with a macro call: `m::inner`");
    // A template with macro definitions can be imported, but rendering it directly fails at the
    // definition.
    EXPECT_EQ(render(tpls, "defines"), "ERR: Failed to render 'defines' | Invalid macro definition: `d`");
    // Both imports use the name a; helper is defined by 'n', the second of them, and is found
    // there.
    EXPECT_EQ(render(tpls, "twice"), "n-helper");
    // The child has no import of its own and uses the m namespace that its parent imports.
    EXPECT_EQ(render(tpls, "ext"), "hi inherited");
    // The two libraries import each other, and both loading and rendering must still end. The name
    // c means a different template in each place: in 'cyc' it is 'cyc1', whose macro writes 1 and
    // then calls two through its own c, which is 'cyc2'.
    EXPECT_EQ(render(tpls, "cyc"), "12");
}

TEST(RenderMacros, LookupTemplateFollowsBlocksAndRoots) {
    Templates tpls = {
        {"lib", "{% macro call_other() %}{{ self::other() }}{% endmacro %}{% macro other() %}lib-other{% endmacro %}"},
        {"mine", "{% macro other() %}mine-other{% endmacro %}"},
        // Outside a block the nested self:: call resolves in the macro's own template; inside a
        // block, in the template whose definition renders.
        {"page", "{% import 'lib' as lib %}{% import 'mine' as self %}{{ lib::call_other() }}|{% block b %}{{ lib::call_other() }}{% endblock %}"},
        {"base", "{% import 'mine' as m %}[{% block b %}{% endblock %}]"},
        {"kid", "{% extends 'base' %}{% import 'lib' as m %}{% block b %}{{ m::other() }}{% endblock %}"},
        {"kid2", "{% extends 'base' %}{% block b %}{{ m::other() }}{% endblock %}"},
        {"dump", "{% import 'lib' as lib %}{% macro show(a) %}{{ __publish_context }}{% endmacro %}"},
        {"dumper", "{% import 'dump' as d %}{% set hidden = 1 %}{{ d::show(a=1) }}"},
    };
    // The page imports 'mine' under the name self. Inside the block that import answers the nested
    // self::other call, so the same macro gives two different texts in one page.
    EXPECT_EQ(render(tpls, "page"), "lib-other|mine-other");
    // The child's import of m wins over the import of the same name in its base. The next case
    // leaves it out and falls back to the base's, which is 'mine'.
    EXPECT_EQ(render(tpls, "kid"), "[lib-other]");
    EXPECT_EQ(render(tpls, "kid2"), "[mine-other]");
    // The context printed from inside a macro holds its argument alone: neither the caller's
    // hidden variable nor the ctx entry of the render context is listed.
    EXPECT_EQ(render(tpls, "dumper", R"({"ctx": 1})"), "{\n  \"a\": 1\n}");
}

// A call site met again in one render (a loop, a recursion, a second block) reuses how it
// resolved: the values still come from each call, and its errors keep their order.
TEST(RenderMacros, CallSitesMetAgain) {
    Templates tpls = {
        {"m", "{% macro show(n, sep=',') %}{{ n }}{{ sep }}{% endmacro %}"
              "{% macro two(a, b) %}{{ a }}{{ b }}{% endmacro %}"
              "{% macro down(n) %}{{ n }}{% if n > 0 %}{{ self::down(n=n - 1) }}{% endif %}{% endmacro %}"},
        {"loop", "{% import 'm' as m %}{% for i in [1, 2, 3] %}{{ m::show(n=i) }}{% endfor %}"
                 "{% for i in ['a', 'b'] %}{{ m::show(n=i, sep=i ~ ';') }}{% endfor %}{{ m::down(n=3) }}"},
        {"order", "{% import 'm' as m %}{{ m::two(a=missing) }}"},
        {"later", "{% import 'm' as m %}{% for i in [1, 2] %}{{ m::two(a=i) }}{% endfor %}"},
    };
    // The first loop leaves sep to its default and the second computes it for each item, so a is
    // followed by a; and b by b;. A reused site that kept old argument values would repeat the
    // first item. The recursion then counts 3210.
    EXPECT_EQ(render(tpls, "loop"), "1,2,3,aa;bb;3210");
    // The call also lacks b, but evaluating the value given for a fails first, and that is the
    // error reported. In the next case a has a value, so the missing b is reported.
    EXPECT_EQ(render(tpls, "order"), "ERR: Failed to render 'order' | Variable `missing` not found in context while rendering 'order'");
    EXPECT_EQ(render(tpls, "later"), "ERR: Failed to render 'later' | Macro `two` is missing the argument `b`");
}

// A macro call alone in an output tag writes its text into the page; the text is checked
// as UTF-8 by itself (the index counts from the macro's first byte) and a failing call
// fails the render as before.
TEST(RenderMacros, OutputTagsOfACallAlone) {
    Temra t = test_set();
    // The byte C3 opens a two-byte UTF-8 sequence that nothing completes, so the filter's result
    // makes the macro's text malformed.
    t.register_filter("cut", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("ok\xC3"); }));
    ASSERT_TRUE(t.add_raw_templates(Templates{
        {"m", "{% macro bad() %}[{{ 1 | cut }}]{% endmacro %}{% macro li(x) %}<li>{{ x }}</li>{% endmacro %}"
              "{% macro half(x) %}half{{ missing }}{% endmacro %}"},
        {"bad", "{% import 'm' as m %}before {{ m::bad() }}"},
        {"list.html", "{% import 'm' as m %}<ul>{% for i in ['<a>', 'b'] %}{{ m::li(x=i) }}{% endfor %}</ul>"
                 "{{ m::li(x='c') | upper }}"},
        {"half", "{% import 'm' as m %}a{{ m::half(x=1) }}"}}));
    auto out = [&](std::string_view name) {
        auto r = t.render(name, Context());
        return r ? *r : "ERR: " + chain_text(r.error());
    };
    // The macro's text is a bracket, o, k and then the bad byte, hence index 3. The seven bytes of
    // page text before the call are not counted.
    EXPECT_EQ(out("bad"), "ERR: Failed to render 'bad' | UTF-8 conversion error occured while rendering template: macro "
                          "bad | invalid utf-8 sequence from index 3");
    // Called alone, the macro's tags go into the page as they are, while the value of x was
    // escaped inside it. With a filter behind the call, the output is an ordinary value, so the
    // upper-cased text is escaped as a whole, tags included.
    EXPECT_EQ(out("list.html"), "<ul><li>&lt;a&gt;</li><li>b</li></ul>&lt;LI&gt;C&lt;&#x2F;LI&gt;");
    // The page text and the word half come before the failing variable, but the result is the
    // error alone, with no partial output.
    EXPECT_EQ(out("half"), "ERR: Failed to render 'half': error while rendering macro `m::half` | Variable `missing` "
                           "not found in context while rendering 'm'");
}

// The renders of one thread share the call sites they resolved while the set stays as it
// is: a render of another set inside a render (through a function), a set changed between
// renders and two sets rendered in turn each see their own macros.
TEST(RenderMacros, CallSitesSharedByTheRendersOfAThread) {
    auto out = [](const Temra& t, std::string_view name) {
        auto r = t.render(name, Context());
        return r ? *r : "ERR: " + chain_text(r.error());
    };
    // Both sets use the same template and macro names on purpose. The letter that starts the
    // macro's text, A or B at first, tells which set's macro really ran.
    Temra inner = test_set();
    ASSERT_TRUE(inner.add_raw_templates(Templates{
        {"m", "{% macro hi(n, s='!') %}B{{ n }}{{ s }}{% endmacro %}"},
        {"page", "{% import 'm' as m %}{{ m::hi(n=1) }}"}}));
    Temra outer = test_set();
    // The function holds the inner set by reference, so later changes to that set show in the next
    // render of the outer one.
    outer.register_function("inner", make_function(
                                         [&](const Args&) -> Result<Json> {
                                             auto r = inner.render("page", Context());
                                             // Just the top message of the inner error is carried
                                             // over. That is why the outer chain further down ends
                                             // at the inner page's failure and does not name the
                                             // missing argument.
                                             if (!r) return std::unexpected(Error::msg(r.error().display()));
                                             return Json(*r);
                                         },
                                         true));
    ASSERT_TRUE(outer.add_raw_templates(Templates{
        {"m", "{% macro hi(n) %}A{{ n }}{% endmacro %}"},
        {"page", "{% import 'm' as m %}{% for i in [1, 2] %}{{ m::hi(n=i) }}[{{ inner() }}]{% endfor %}"}}));
    // The inner render runs between two passes over the same outer call site, and the second pass
    // must still find the outer macro: A1, then B1!, then A2.
    EXPECT_EQ(out(outer, "page"), "A1[B1!]A2[B1!]");
    EXPECT_EQ(out(inner, "page"), "B1!");
    // The replacement swaps the roles of the parameters: s is now required and n has the default.
    // The page still passes n, so a resolution kept from before the change would hide the error
    // expected below.
    ASSERT_TRUE(inner.add_raw_template("m", "{% macro hi(s, n='?') %}C{{ n }}{{ s }}{% endmacro %}"));
    EXPECT_EQ(out(outer, "page"), "ERR: Failed to render 'page' | Function call 'inner' failed | Failed to render 'page'");
    EXPECT_EQ(out(inner, "page"), "ERR: Failed to render 'page' | Macro `hi` is missing the argument `s`");
    ASSERT_TRUE(inner.add_raw_template("page", "{% import 'm' as m %}{{ m::hi(s=2) }}"));
    // With s=2 the macro writes C, the default ? for n, then 2.
    EXPECT_EQ(out(outer, "page"), "A1[C?2]A2[C?2]");
    ASSERT_TRUE(outer.add_raw_template("m", "{% macro hi(n, s='.') %}D{{ n }}{{ s }}{% endmacro %}"));
    // Replacing the outer macro changes the outer text to D with its default dot, and the inner
    // set keeps giving C?2.
    EXPECT_EQ(out(outer, "page"), "D1.[C?2]D2.[C?2]");
    EXPECT_EQ(out(inner, "page"), "C?2");
}

// The set works out once which macros each template reaches; what a render reaches must
// still follow templates added or replaced later, copies whose original is gone, one-off
// renders and includes that bring their own imports.
TEST(RenderMacros, ReachedMacrosFollowTheSet) {
    auto out = [](const Temra& t, std::string_view name) {
        auto r = t.render(name, Context());
        return r ? *r : "ERR: " + chain_text(r.error());
    };
    // Declared outside the block so that it outlives the set it is cloned from; the renders after
    // the block run when the original is already destroyed.
    Temra copy;
    {
        Temra set = test_set();
        // The add fails for want of 'm' but keeps the page, so rendering it next reports the
        // missing import. Once 'm' is added the same page works without being added again.
        EXPECT_FALSE(set.add_raw_template("page", "{% import 'm' as m %}{{ m::hi(n=1) }}"));
        EXPECT_EQ(out(set, "page"), "ERR: Template 'm' not found");
        ASSERT_TRUE(set.add_raw_template("m", "{% macro hi(n) %}hi {{ n }}{% endmacro %}"));
        EXPECT_EQ(out(set, "page"), "hi 1");
        ASSERT_TRUE(set.add_raw_template("m", "{% macro hi(n, s='!') %}hello {{ n }}{{ s }}{% endmacro %}"));
        EXPECT_EQ(out(set, "page"), "hello 1!");
        copy = set.clone();
    }
    EXPECT_EQ(out(copy, "page"), "hello 1!");
    // The one-off template imports the library under another name, x. Rendering the stored page
    // again afterwards checks that the one-off render did not disturb it.
    EXPECT_EQ(*copy.render_str("{% import 'm' as x %}{{ x::hi(n=2) }}", Context()), "hello 2!");
    EXPECT_EQ(out(copy, "page"), "hello 1!");
    ASSERT_TRUE(copy.add_raw_templates(Templates{
        {"m2", "{% macro bye() %}bye{% endmacro %}"},
        {"inc", "{% import 'm2' as b %}{{ b::bye() }}"},
        {"outer", "{% import 'm' as m %}{{ m::hi(n=3) }} {% include 'inc' %} {{ m::hi(n=4) }}"}}));
    // The include brings in the namespace b for itself, and the outer page's m must resolve both
    // before and after it.
    EXPECT_EQ(out(copy, "outer"), "hello 3! bye hello 4!");
}

TEST(RenderIncludes, ListsIgnoreMissingAndLimits) {
    Templates tpls = {
        {"a", "A{{ x }}"},
        {"both", "{% include ['gone', 'a'] %}"},
        {"none", "{% include ['gone', 'also'] %}"},
        {"optional", "[{% include ['gone', 'also'] optional %}]"},
        {"single_missing", "{% include 'gone' %}"},
        {"ext_inc", "{% include 'extends' %}"},
        {"extends", "{% extends 'a' %}"},
        {"self", "{% include 'self' %}"},
        {"tree", "{% for c in node.children %}({{ c.name }}{% set node = c %}{% include 'tree' %}){% endfor %}"},
        {"esc.txt", "{{ '<' }}{% include 'inc.html' %}"},
        {"inc.html", "{{ '<' }}"},
        {"block_inc", "{% include 'with_block' %}"},
        {"with_block", "{% block z %}own{% endblock %}"},
    };
    const char* ctx = R"({"x": 1})";
    // A list of names takes the first one that exists, here the second entry.
    EXPECT_EQ(render(tpls, "both", ctx), "A1");
    // When no name of the list exists, the error shows the whole list in brackets, and a single
    // name is shown in the same form. The word optional turns the failure into empty output.
    EXPECT_EQ(render(tpls, "none"), "ERR: Failed to render 'none' | Template '[gone, also]' not found");
    EXPECT_EQ(render(tpls, "optional"), "[]");
    EXPECT_EQ(render(tpls, "single_missing"), "ERR: Failed to render 'single_missing' | Template '[gone]' not found");
    // Adding a template that includes an extending one succeeds; the refusal comes when the
    // include is rendered.
    EXPECT_EQ(render(tpls, "ext_inc"),
              "ERR: Failed to render 'ext_inc' | Inheritance in included templates is currently not supported: extended "
              "`a`");
    EXPECT_EQ(render(tpls, "self"),
              "ERR: Failed to render 'self' | Include of template 'self' is nested more than 128 levels deep");
    // A leaf without "children" finds its parent's through the frames below: endless.
    EXPECT_EQ(render(tpls, "tree", R"({"node": {"children": [{"name": "a", "children": [{"name": "b"}]}]}})"),
              "ERR: Failed to render 'tree' | Include of template 'tree' is nested more than 128 levels deep");
    // Here the leaves carry an empty children list, so the lookup stops at them and the recursion
    // ends. Setting node to the child before the include hands the subtree down, and the sibling c
    // is still visited after a's subtree is done.
    EXPECT_EQ(render(tpls, "tree",
                     R"({"node": {"children": [{"name": "a", "children": [{"name": "b", "children": []}]}, )"
                     R"({"name": "c", "children": []}]}})"),
              "(a(b))(c)");
    // Escaping follows the template being rendered, not the included one: inc.html would escape
    // its bracket by its own name, but the render is of a txt template.
    EXPECT_EQ(render(tpls, "esc.txt"), "<<");
    EXPECT_EQ(render(tpls, "block_inc"), "own");
}

// Deeply nested tags repeated by a recursive include or macro call fail the render before
// the native stack runs out; the deepest single template still renders.
TEST(RenderIncludes, NestingDepthLimit) {
    // Wraps the inner text in the given number of if tags, each of them true, so the nesting grows
    // without changing the output.
    auto nested = [](int depth, const std::string& inner) {
        std::string src;
        for (int i = 0; i < depth; ++i) src += "{% if true %}";
        src += inner;
        for (int i = 0; i < depth; ++i) src += "{% endif %}";
        return src;
    };
    Templates tpls = {
        {"inc", nested(150, "{% if n > 0 %}{% set n = n - 1 %}{% include 'inc' %}{% endif %}")},
        {"m", "{% macro f(n) %}" + nested(150, "{% if n > 0 %}{{ self::f(n=n - 1) }}{% endif %}") + "{% endmacro %}"},
        {"macro", "{% import 'm' as m %}{{ m::f(n=100) }}"},
        {"deep", nested(900, "deep")},
        {"shallow", nested(3, "{% if n > 0 %}{% set n = n - 1 %}{% include 'shallow' %}{% endif %}") + "."},
        // Two recursive calls per level inside conditions, whose failures count as false: the
        // limit still fails the render (swallowed, this would take 2^128 calls).
        {"twice_m", "{% macro f() %}{% if x | upper(a=self::f()) %}{% endif %}{% if x | upper(a=self::f()) %}"
                    "{% endif %}{% endmacro %}"},
        {"twice", "{% import 'twice_m' as m %}{{ m::f() }}"},
    };
    // Each include level opens 151 ifs, the 150 built here and the one testing n. Fourteen levels
    // make 2114, past 2048, so the tag limit is hit long before n reaches 0 or the includes reach
    // 128.
    EXPECT_EQ(render(tpls, "inc", R"({"n": 100})"),
              "ERR: Failed to render 'inc' | Tags of 'inc' are nested more than 2048 levels deep");
    EXPECT_EQ(render(tpls, "macro"),
              "ERR: Failed to render 'macro': error while rendering macro `self::f` | Tags of 'm' are nested more than "
              "2048 levels deep");
    // With n at 2 the template is entered three times, about 453 nested ifs, which stays under the
    // limit. It has no text of its own, so the output is empty.
    EXPECT_EQ(render(tpls, "inc", R"({"n": 2})"), "");
    EXPECT_EQ(render(tpls, "deep"), "deep");
    // The dot stands outside the ifs, so each of the 121 entries, for n from 120 down to 0, writes
    // one. At four ifs per level neither the tag limit nor the include limit is reached.
    EXPECT_EQ(render(tpls, "shallow", R"({"n": 120})"), std::string(121, '.'));
    std::string twice = render(tpls, "twice", R"({"x": 1})");
    // The chain repeats the filter error for the nested levels, so just its beginning and its end
    // are compared: the outermost wrapper and the limit that stopped the recursion.
    EXPECT_TRUE(twice.starts_with("ERR: Failed to render 'twice': error while rendering macro `self::f` | Filter call "
                                  "'upper' failed | "))
        << twice;
    EXPECT_TRUE(twice.ends_with(" | Macro `self::f` is nested more than 128 levels deep")) << twice;
}

TEST(RenderErrors, LocationWrappers) {
    // Each case supplies the variables that come earlier in the page, which moves the first
    // failure on to the next place. The order is block b, block c, then root's closing text.
    // top_fail stays undefined throughout and is covered by its default.
    Templates tpls = {
        {"root", "{% import 'm' as m %}{{ top_fail | default(value='') }}{% block b %}rb{{ root_block_fail }}{% endblock %}"
                 "{% block c %}{{ m::bad() }}{% endblock %}{{ root_fail }}"},
        {"m", "{% macro bad() %}{{ macro_fail }}{% endmacro %}"},
        {"child", "{% extends 'root' %}{% block b %}{{ super() }}{{ own_fail }}{% endblock %}"},
        {"child_c", "{% extends 'root' %}{% block c %}{{ super() }}{% endblock %}"},
        {"plain", "{{ x }}"},
    };
    EXPECT_EQ(render(tpls, "plain"),
              "ERR: Failed to render 'plain' | Variable `x` not found in context while rendering 'plain'");
    // super() succeeds here and the child's own text fails, so the message carries no note about
    // another template.
    EXPECT_EQ(render(tpls, "child", R"({"root_block_fail": 1})"),
              "ERR: Failed to render 'child' | Variable `own_fail` not found in context while rendering 'child'");
    // The failing variable sits in root's definition reached through super(), so the outer message
    // adds 'root'. The inner one still names 'child', the template asked for.
    EXPECT_EQ(render(tpls, "child", R"({"own_fail": 1})"),
              "ERR: Failed to render 'child' (error happened in 'root'). | Variable `root_block_fail` not found in "
              "context while rendering 'child'");
    // Block c is inherited without an override, and the note speaks of a parent template without
    // naming it. In the next case the same macro call is reached through super() from the child's
    // own block c, and the note names 'root'.
    EXPECT_EQ(render(tpls, "child", R"({"own_fail": 1, "root_block_fail": 1})"),
              "ERR: Failed to render 'child': error while rendering macro `m::bad` (error happened in a parent "
              "template) | Variable `macro_fail` not found in context while rendering 'm'");
    EXPECT_EQ(render(tpls, "child_c", R"({"root_block_fail": 1})"),
              "ERR: Failed to render 'child_c': error while rendering macro `m::bad` (error happened in 'root'). | "
              "Variable `macro_fail` not found in context while rendering 'm'");
    // With both blocks passing, the failure is in root's text outside any block, and the note
    // names 'root' as it does for a failure under super().
    EXPECT_EQ(render(tpls, "child", R"({"own_fail": 1, "root_block_fail": 1, "macro_fail": 1})"),
              "ERR: Failed to render 'child' (error happened in 'root'). | Variable `root_fail` not found in context "
              "while rendering 'child'");
}

}  // namespace
}  // namespace temra::render_test
