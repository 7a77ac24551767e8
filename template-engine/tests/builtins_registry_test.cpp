// The registry of a new template set and the conventions every built-in filter
// shares: unsafe output, ignored extra and unnamed arguments, wrapped errors.
#include <algorithm>
#include <set>

#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using builtins_test::render_outcome;
using builtins_test::run_template_cases;

// All filter names a new set may hold, in registration order.
const std::vector<std::string> kAllFilters = {
    "upper", "lower", "trim", "trim_start", "trim_end", "trim_start_matches", "trim_end_matches", "truncate",
    "wordcount", "replace", "capitalize", "title", "linebreaksbr", "striptags", "spaceless", "urlencode",
    "urlencode_strict", "escape", "escape_xml", "slugify", "addslashes", "split", "int", "float", "first", "last",
    "nth", "join", "sort", "unique", "slice", "group_by", "filter", "map", "concat", "pluralize", "round",
    "filesizeformat", "length", "reverse", "date", "json_encode", "as_str", "get"};

// Reduces a registry to its names, so that two of them compare equal whatever order they iterate
// in.
template <class Map>
std::set<std::string> names_of(const Map& map) {
    std::set<std::string> names;
    for (const auto& [name, object] : map) names.insert(name);
    return names;
}

TEST(BuiltinRegistry, NewSetHoldsExactlyTheBuiltIns) {
    temra::Temra set = temra::Temra::default_();
    // Set equality works in both directions: a missing built-in fails just as an unexpected extra
    // one does. Registration order is not checked, since both sides are sorted sets.
    EXPECT_EQ(names_of(set.filters()), std::set<std::string>(kAllFilters.begin(), kAllFilters.end()));
    EXPECT_EQ(names_of(set.testers()),
              (std::set<std::string>{"defined", "undefined", "odd", "even", "string", "number", "divisibleby",
                                     "iterable", "object", "starting_with", "ending_with", "containing", "matching"}));
    EXPECT_EQ(names_of(set.functions()), (std::set<std::string>{"range", "now", "oops", "get_random", "get_env"}));
    // Looking up an unregistered name gives a null pointer and no error. `safe` is absent from the
    // filter registry even though templates can write it after a pipe, as the escaping test below
    // does.
    EXPECT_EQ(set.get_function("throw"), nullptr);
    EXPECT_EQ(set.get_filter("safe"), nullptr);
    EXPECT_EQ(set.get_filter("default"), nullptr);
}

// Gathers the address of every registered object in one set. If two names shared an object, its
// address would be stored once and the set would end up smaller than the sum of the three
// registries.
TEST(BuiltinRegistry, EveryNameHasItsOwnUnsafeObject) {
    temra::Temra set = temra::Temra::default_();
    // Filters, functions and tests have different types, so their addresses are held as untyped
    // pointers.
    std::set<const void*> objects;
    for (const auto& [name, filter] : set.filters()) {
        EXPECT_FALSE(filter->is_safe()) << name;
        objects.insert(filter.get());
    }
    for (const auto& [name, function] : set.functions()) {
        EXPECT_FALSE(function->is_safe()) << name;
        EXPECT_EQ(function->shared_context(), nullptr) << name;
        objects.insert(function.get());
    }
    for (const auto& [name, test] : set.testers()) objects.insert(test.get());
    EXPECT_EQ(objects.size(), set.filters().size() + set.functions().size() + set.testers().size());
}

TEST(BuiltinRegistry, CopiesShareTheObjects) {
    temra::Temra set = temra::Temra::default_();
    temra::Temra copy = set.clone();
    // Compares the pointers themselves, so a clone that rebuilt its filters would fail here.
    EXPECT_EQ(set.get_filter("upper"), copy.get_filter("upper"));
    // Two null pointers would also pass the comparison above; this makes sure that `upper` is
    // really found in a default set.
    EXPECT_NE(temra::Temra::default_().get_filter("upper"), nullptr);
}

// Registering under a taken name swaps the filter without an error. The replacements ignore their
// input, so the fixed texts in the output prove that the built-ins no longer run.
TEST(BuiltinRegistry, RegisteringANameReplacesTheBuiltIn) {
    temra::Temra set = temra::Temra::default_();
    set.register_filter("upper", temra::make_filter([](const temra::Json&, const temra::Args&) -> temra::Result<temra::Json> {
                            return temra::Json("replaced");
                        }));
    set.register_filter("date", temra::make_filter([](const temra::Json&, const temra::Args&) -> temra::Result<temra::Json> {
                            return temra::Json("site date");
                        }));
    ASSERT_TRUE(set.add_raw_template("t.txt", "{{ 'x' | upper }} {{ 0 | date }}"));
    auto out = set.render("t.txt", temra::Context());
    // Stops the test on a failed render, before the result is dereferenced on the next line.
    ASSERT_TRUE(out) << out.error().display();
    EXPECT_EQ(*out, "replaced site date");
}

TEST(BuiltinRegistry, OutputIsEscapedUnlessSafe) {
    const char* ctx = R"({"v": "a<b>\nc"})";
    // Escaping happens twice here: the filter turns the bracket into `&lt;`, then the output step
    // for an .html template escapes the ampersand again, giving `&amp;lt;`. Adding `safe` in the
    // next case skips that second pass.
    EXPECT_EQ(render_outcome("{{ v | escape }}", ctx, "page.html"), "a&amp;lt;b&amp;gt;\nc");
    EXPECT_EQ(render_outcome("{{ v | escape | safe }}", ctx, "page.html"), "a&lt;b&gt;\nc");
    // The break tag that the filter inserts is escaped along with the user's text, because the
    // filter's result is not marked safe. The same template under a .txt name is written out as it
    // is.
    EXPECT_EQ(render_outcome("{{ v | linebreaksbr }}", ctx, "page.html"), "a&lt;b&gt;&lt;br&gt;c");
    EXPECT_EQ(render_outcome("{{ v | linebreaksbr }}", ctx, "page.txt"), "a<b><br>c");
    // The filter gives `&apos;/`, leaving the slash alone; the output step then escapes both the
    // ampersand and the slash.
    EXPECT_EQ(render_outcome("{{ v | escape_xml }}", R"({"v": "'/"})", "feed.xml"), "&amp;apos;&#x2F;");
}

TEST(BuiltinRegistry, ExtraAndUnnamedArgumentsAreIgnored) {
    // Each row holds a template, its context as JSON and the expected output or error. In the
    // third row `__length` does not act as `length`, so the default limit applies and the five
    // letters stay whole. In the last two rows, 1536 / 1024 gives 1.50 KB, and 0x1f in base 16 is
    // 16 + 15 = 31.
    run_template_cases({
        // Context entries beginning with "__" reach every filter call and change nothing.
        {"{{ v | truncate(length=2) }}", R"({"v": "Hello", "__page_path": "/a", "__lang": "en"})", "He…"},
        {"{{ v | upper }}", R"({"v": "straße", "__end": "!"})", "STRASSE"},
        {"{{ v | truncate(end=e) }}", R"({"v": "Hello", "e": "!", "__length": 1})", "Hello"},
        // Named arguments a filter does not list are ignored.
        {"{{ v | upper(x=1, pat=2) }}", R"({"v": "ab"})", "AB"},
        // An unnamed first argument is not the first listed one.
        {"{{ v | truncate(2) }}", R"({"v": "Hello"})", "Hello"},
        {"{{ v | split(\",\") }}", R"({"v": "a,b"})", "error: Filter `split` expected an arg called `pat`"},
        {"{{ v | replace(\"a\", to=\"b\") }}", R"({"v": "a"})", "error: Filter `replace` expected an arg called `from`"},
        // Literals piped straight in.
        {"{{ \"straße\" | upper }}-{{ 'ΟΔΟΣ' | lower }}", "{}", "STRASSE-οδος"},
        {"{{ 1536 | filesizeformat }} {{ 2 | pluralize(plural=\"es\") }}", "{}", "1.50 KB es"},
        {"{{ \" 12 \" | int }}/{{ \"0x1f\" | int(base=16) }}", "{}", "12/31"},
    });
}

TEST(BuiltinRegistry, FilterErrorsAreWrappedByTheCall) {
    // The helper reports only the innermost message, so the rest of the test renders by hand to
    // see the errors wrapped around it.
    std::string out = render_outcome("{{ n | upper }}", R"({"n": 42})");
    EXPECT_EQ(out, "error: Filter `upper` was called on an incorrect value: got `42` but expected a String");

    temra::Temra set = temra::Temra::default_();
    ASSERT_TRUE(set.add_raw_template("t.txt", "{{ n | upper }}"));
    temra::Context ctx;
    ctx.insert("n", 42);
    auto r = set.render("t.txt", ctx);
    ASSERT_FALSE(r);
    std::vector<std::string> chain;
    // Walks from the outermost error to the root cause; a null source ends the loop. The pointers
    // refer into `r`, which has to stay alive meanwhile.
    for (const temra::ErrorCause* e = &r.error(); e; e = e->source().get()) chain.push_back(e->display());
    // Guards the index below: with a single entry, `size() - 2` would wrap around to a huge
    // unsigned number.
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[chain.size() - 2], "Filter call 'upper' failed");
    EXPECT_EQ(chain.back(), "Filter `upper` was called on an incorrect value: got `42` but expected a String");
    // The filter's own error: a plain message without a cause.
    const temra::ErrorCause* last = &r.error();
    while (last->source()) last = last->source().get();
    // The pointer form of the cast gives null instead of throwing when the root cause is of
    // another type, so the next line can report it.
    const auto* own = dynamic_cast<const temra::Error*>(last);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->is<temra::error_kind::Msg>());
}

}  // namespace
