// The template set: registration, escaping by suffix, render_str and one_off,
// layering, sharing of registered objects, and concurrent renders.
#include <atomic>
#include <thread>

#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

// The name alone decides escaping, and the match is case sensitive: a.html escapes and a.HTML does
// not.
TEST(RenderSet, EscapingBySuffix) {
    Temra t;
    for (const char* name : {"a.html", "a.htm", "a.xml", "a.svg", "a.md", "a.HTML", "a"}) {
        ASSERT_TRUE(t.add_raw_template(name, "{{ x }}"));
    }
    Context ctx;
    ctx.insert("x", "<&>");
    for (const char* name : {"a.html", "a.htm", "a.xml"}) EXPECT_EQ(*t.render(name, ctx), "&lt;&amp;&gt;") << name;
    for (const char* name : {"a.svg", "a.md", "a.HTML", "a"}) EXPECT_EQ(*t.render(name, ctx), "<&>") << name;
    // An unknown name is reported as the outermost error, with no "Failed to render" link in front
    // of it.
    EXPECT_EQ(t.render("nope", ctx).error().display(), "Template 'nope' not found");
}

// Registering a name twice is no error, and the later object wins.
TEST(RenderSet, RegistrationReplacesAndDefaults) {
    Temra t;
    t.register_filter("f", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("first"); }));
    t.register_filter("f", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("second"); }));
    ASSERT_TRUE(t.add_raw_template("t", "{{ 1 | f }}"));
    EXPECT_EQ(*t.render("t", Context()), "second");
    // Bare overrides nothing but call, so the checks below read the defaults of the interface:
    // output that is not safe and no shared context.
    struct Bare final : Function {
        Result<Json> call(const Args&) const override { return Json(); }
    };
    Bare bare;
    EXPECT_FALSE(bare.is_safe());
    EXPECT_EQ(bare.shared_context(), nullptr);
    EXPECT_FALSE(make_filter([](const Json& v, const Args&) -> Result<Json> { return v; })->is_safe());
}

TEST(RenderSet, CallableWrappersForwardAndKeepSafety) {
    // One wrapper serves the three interfaces: each must reach its own call and report
    // the safety it was made with, since safe output skips automatic escaping.
    auto filter = make_filter([](const Json& v, const Args&) -> Result<Json> { return Json(v.get<int>() + 1); }, true);
    auto function = make_function([](const Args& args) -> Result<Json> { return Json(args.size()); }, true);
    // A test takes its value by pointer, so a null one can be told from a JSON null. This one
    // checks the pointer first and is false for nullptr.
    auto test = make_test([](const Json* v, const ArgList& args) -> Result<bool> { return v && args.empty(); });
    EXPECT_TRUE(filter->is_safe());
    EXPECT_TRUE(function->is_safe());
    EXPECT_FALSE(make_function([](const Args&) -> Result<Json> { return Json(); })->is_safe());
    EXPECT_EQ(*filter->filter(Json(1), Args()), Json(2));
    EXPECT_EQ(*function->call(Args()), Json(0));
    const Json one(1);
    EXPECT_TRUE(*test->test(&one, {}));
    EXPECT_FALSE(*test->test(nullptr, {}));

    Temra t;
    t.register_filter("raw", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("<b>"); }, true));
    t.register_filter("esc", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("<b>"); }));
    // The .html name turns escaping on, so the same "<b>" comes out raw from the filter marked
    // safe and escaped from the other.
    ASSERT_TRUE(t.add_raw_template("t.html", "{{ 1 | raw }}{{ 1 | esc }}"));
    EXPECT_EQ(*t.render("t.html", Context()), "<b>&lt;b&gt;");
}

// The string is held in the set under the name __temra_one_off for the length of the call. It must
// be gone after a success, a failed render, a missing import and a parse error alike.
TEST(RenderSet, RenderStrRemovesItsTemplateAndOneOffEscapes) {
    Temra t = test_set();
    ASSERT_TRUE(t.add_raw_template("base", "[{% block b %}{% endblock %}]"));
    Context ctx;
    ctx.insert("x", "<");
    // The one-off name has no escaping suffix, so x stays a bare "<" here. The static one_off
    // below takes a flag for that instead.
    EXPECT_EQ(*t.render_str("{% extends 'base' %}{% block b %}{{ x }}{% endblock %}", ctx), "[<]");
    EXPECT_FALSE(t.contains_template("__temra_one_off"));
    EXPECT_EQ(chain_text(t.render_str("{{ missing }}", ctx).error()),
              "Failed to render '__temra_one_off' | Variable `missing` not found in context while rendering "
              "'__temra_one_off'");
    EXPECT_FALSE(t.contains_template("__temra_one_off"));
    EXPECT_FALSE(t.render_str("{% import 'gone' as g %}", ctx));
    EXPECT_FALSE(t.contains_template("__temra_one_off"));
    EXPECT_FALSE(t.render_str("{{ ", ctx));
    EXPECT_FALSE(t.contains_template("__temra_one_off"));
    EXPECT_TRUE(t.render("base", ctx));

    // A template that extends the one-off template fails cleanly once it is gone again.
    EXPECT_FALSE(t.add_raw_template("odd", "{% extends '__temra_one_off' %}{% block b %}o{% endblock %}"));
    EXPECT_EQ(*t.render_str("{% block b %}one-off{% endblock %}", ctx), "one-off");
    EXPECT_EQ(t.render("odd", ctx).error().display(), "Template '__temra_one_off' not found");

    EXPECT_EQ(*Temra::one_off("{{ x }}", ctx, true), "&lt;");
    EXPECT_EQ(*Temra::one_off("{{ x }}", ctx, false), "<");
}

// Merging adds the names the overlay lacks and leaves its own in place, so page and who stay the
// overlay's while only_base, count and the test t come from base.
TEST(RenderSet, ExtendKeepsOwnNamesAndSharesObjects) {
    struct Counter final : Function {
        // The call method is const, so the count must be mutable. It is atomic because one object
        // may serve several sets and renders.
        mutable std::atomic<int> calls{0};
        Result<Json> call(const Args&) const override { return Json(++calls); }
    };
    auto counter = std::make_shared<Counter>();
    Temra base;
    base.register_function("count", counter);
    base.register_function("who", make_function([](const Args&) -> Result<Json> { return Json("base"); }));
    base.register_test("t", make_test([](const Json*, const ArgList&) -> Result<bool> { return true; }));
    ASSERT_TRUE(base.add_raw_templates(Templates{{"page", "base page {{ who() }}"}, {"only_base", "{{ count() }}"}}));

    Temra overlay;
    overlay.register_function("who", make_function([](const Args&) -> Result<Json> { return Json("overlay"); }));
    // The test t is not registered here yet. Loading accepts that, and the later merge supplies
    // it.
    ASSERT_TRUE(overlay.add_raw_template("page", "overlay page {{ who() }}{% if x is t %}!{% endif %}"));
    ASSERT_TRUE(overlay.extend(base));
    EXPECT_EQ(*overlay.render("page", Context()), "overlay page overlay!");
    EXPECT_EQ(*overlay.render("only_base", Context()), "1");
    EXPECT_EQ(*base.render("only_base", Context()), "2");  // one object behind both sets
    // A clone shares the registered objects too, so the count goes on to 3 instead of starting
    // over.
    Temra copy = overlay.clone();
    EXPECT_EQ(*copy.render("only_base", Context()), "3");

    // A failed load keeps what it stored; rendering it fails instead of stopping.
    Temra broken;
    EXPECT_FALSE(broken.add_raw_template("c", "{% import 'missing' as m %}"));
    EXPECT_EQ(broken.render("c", Context()).error().display(), "Template 'missing' not found");
}

// Calls find their filter, function or test without a lookup by name once the set has
// loaded them; what they find must follow every later registration, copy and merge, and
// a name held as a filter, a function and a test at once must reach the right one in
// every place a call can stand.
TEST(RenderSet, CallsFollowTheRegistry) {
    // The result spells out the call: text, value and the optional argument a, as in F(v,2).
    // Strings go in without quotes and other values as JSON, so filtering the list [1 | f] gives
    // F(["F(1)"]).
    auto filter = [](std::string text) {
        return make_filter([text](const Json& v, const Args& a) -> Result<Json> {
            const Json* arg = a.get("a");
            return Json(text + "(" + (v.is_string() ? v.get<std::string>() : v.dump()) +
                        (arg ? "," + arg->dump() : std::string()) + ")");
        });
    };
    auto function = [](std::string text) {
        return make_function([text](const Args&) -> Result<Json> { return Json(text); });
    };
    auto test = [](bool result) {
        return make_test([result](const Json*, const ArgList&) -> Result<bool> { return result; });
    };
    // The page calls f as a filter with and without an argument, as a function alone and in a
    // concatenation, as a filter section, as a test, inside a macro and inside an array literal.
    // The expected strings below list the results in that order.
    const Templates templates{
        {"macros", "{% macro m(x=1) %}<{{ x | f }}>{% endmacro m %}"},
        {"base", "[{% block b %}base{% endblock b %}]"},
        {"page",
         "{% import 'macros' as ms %}{% extends 'base' %}{% block b %}{{ 'v' | f(a=2) }} {{ f() }} {{ 'c' ~ f() }} "
         "{% filter f %}body{% endfilter %} {% if x is f(3) %}yes{% else %}no{% endif %} {{ ms::m() }} "
         "{{ [1 | f] | f }}{% endblock b %}"}};

    // A failed render returns its error chain as text, so a mismatch shows the reason.
    auto page = [](const Temra& t) {
        Result<std::string> r = t.render("page", Context());
        return r ? *r : chain_text(r.error());
    };
    Temra set;
    set.register_filter("f", filter("F"));
    set.register_function("f", function("fn"));
    set.register_test("f", test(true));
    ASSERT_TRUE(set.add_raw_templates(templates));
    EXPECT_EQ(page(set), "[F(v,2) fn cfn F(body) yes <F(1)> F([\"F(1)\"])]");

    // Registered after loading: the templates follow.
    Temra copy = set.clone();
    set.register_filter("f", filter("G"));
    set.register_function("f", function("gn"));
    set.register_test("f", test(false));
    EXPECT_EQ(page(set), "[G(v,2) gn cgn G(body) no <G(1)> G([\"G(1)\"])]");
    // The clone was taken before the new registrations, so it must still reach the first three
    // callables.
    EXPECT_EQ(page(copy), "[F(v,2) fn cfn F(body) yes <F(1)> F([\"F(1)\"])]");

    // Merged into a set that holds other callables of those names: that set's win.
    Temra overlay;
    overlay.register_filter("f", filter("H"));
    ASSERT_TRUE(overlay.extend(copy));
    // The overlay held only a filter f, so H replaces F even in templates loaded by another set,
    // while the function and the test arrive with the merge.
    EXPECT_EQ(page(overlay), "[H(v,2) fn cfn H(body) yes <H(1)> H([\"H(1)\"])]");

    // A call of a name the set does not hold fails when it renders, and works once the
    // name is registered.
    Temra bare;
    // Unlike a missing import, an unknown callable does not fail the load. The render stops at the
    // first one it reaches, so each registration below moves the error on to the next name.
    ASSERT_TRUE(bare.add_raw_template("t", "{{ 1 | late }}{{ later() }}{% if x is latest %}!{% endif %}"));
    EXPECT_EQ(chain_text(bare.render("t", Context()).error()), "Failed to render 't' | Filter 'late' not found");
    bare.register_filter("late", filter("L"));
    EXPECT_EQ(chain_text(bare.render("t", Context()).error()), "Failed to render 't' | Function 'later' not found");
    bare.register_function("later", function("ln"));
    EXPECT_EQ(chain_text(bare.render("t", Context()).error()), "Failed to render 't' | Test 'latest' not found");
    bare.register_test("latest", test(true));
    Result<std::string> done = bare.render("t", Context());
    ASSERT_TRUE(done) << chain_text(done.error());
    EXPECT_EQ(*done, "L(1)ln!");
}

// Four threads make 200 renders each from one set and one context, with no locking on the caller's
// side.
TEST(RenderSet, ConcurrentRendersShareOneSet) {
    Temra t = test_set();
    ASSERT_TRUE(t.add_raw_templates(Templates{
        {"base.html", "<ul>{% block items %}{% endblock %}</ul>"},
        {"list.html", "{% extends 'base.html' %}{% block items %}{% for i in xs %}<li>{{ i | upper }}</li>"
                      "{% endfor %}{% endblock %}"}}));
    Context ctx = context_of(R"({"xs": ["a", "<b>"]})");
    // The filter runs before escaping, so <b> is upper-cased to <B> and then becomes &lt;B&gt;.
    const std::string expected = "<ul><li>A</li><li>&lt;B&gt;</li></ul>";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        // A failed render yields an empty string, which differs from the expected text and so
        // counts as wrong. Assertions stay on the main thread.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (t.render("list.html", ctx).value_or("") != expected) ++wrong;
        });
    }
    // The threads hold references to the set, the context and the counter, so they must be joined
    // before the count is read and before those locals are destroyed.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace temra::render_test
