// The built-ins of this group through templates: template + context -> output or the
// exact error chain (each cause's text, outermost first, joined by " | ").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template-engine/src/builtins/register_builtins.hpp"
#include "template-engine/src/context.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;

// Renders short templates against JSON contexts and compares each result, output or failure, with
// one expected text. Most tests hand a table of these rows to run(), which calls render() per row;
// render() builds a new default template set each time, so rows share no templates. A failure
// comes back as text too, flattened by chain_text(), so both outcomes fit the same `expected`
// field. fails() writes the part of that text which every failed render under the default name
// begins with. Tests that need another template name or a partial comparison call render() or the
// template set directly.
struct Case {
    std::string source;
    std::string context;   // JSON object text
    std::string expected;  // output, or "error: " and the chain
};

// Flattens an error and its causes into one line, so a test pins every level of the chain and not
// just the outermost text. An `nth` without its argument gives "Failed to render 't.txt' | Filter
// call 'nth' failed | The `nth` filter has to have an `n` argument".
std::string chain_text(const temra::Error& error) {
    std::string text = error.display();
    // Each step replaces the cause by its own source, and a null source ends the walk. An error
    // without a cause therefore yields its own text with no separator.
    for (temra::CausePtr cause = error.source(); cause; cause = cause->source()) text += " | " + cause->display();
    return text;
}

// The name matters beyond the error text: the tests below get HTML escaping under "t.html" and
// plain text under the default "t.txt". Changing the default would alter the expected output of
// many rows as well as kFail.
std::string render(const std::string& source, const std::string& context, const std::string& name = "t.txt") {
    temra::Temra set = temra::Temra::default_();
    // A template that is refused when added never reaches render(), so its chain is returned from
    // here. It still starts with "error: ", which keeps it comparable with a row's expected text.
    if (auto added = set.add_raw_template(name, source); !added) return "error: " + chain_text(added.error());
    // Malformed context text is already reported by json(), which records a test failure and
    // returns a default value. The "bad context" text below covers a value that parsed but cannot
    // become a context.
    auto ctx = temra::Context::from_value(json(context));
    if (!ctx) return "error: bad context";
    auto out = set.render(name, *ctx);
    return out ? *out : "error: " + chain_text(out.error());
}

// EXPECT_EQ lets the remaining rows run after a mismatch. The source and context are printed with
// the failure because rows have no names of their own.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(render(c.source, c.context), c.expected) << c.source << " with " << c.context;
}

// The template name is spelled out here, so this prefix fits only renders under the default name
// of render(). Rows rendered as "t.html" have to write their whole error text.
constexpr const char* kFail = "error: Failed to render 't.txt' | ";

// Takes the chain from its second level on: fails("Function call 'oops' failed | stop here")
// becomes "error: Failed to render 't.txt' | Function call 'oops' failed | stop here".
std::string fails(const std::string& rest) { return kFail + rest; }

// Covers the filters that take or return arrays, with their edge cases in the same table: missing
// arguments, wrong argument types, empty arrays and elements that lack the attribute.
TEST(BuiltinTemplates, ArrayFilters) {
    // The four posts differ on purpose. `meta.w` is 2, 1, 2, 0, so sorting gives d,a,b,c with the
    // tied b and c in input order, and `unique` keeps the first post of each weight: b,a,d. `y` is
    // a number, a string, null and absent: `sort` refuses the mix, while `group_by` puts 2019 and
    // "2019" under one key and leaves out the other two, giving "2019:b,a;".
    const std::string posts =
        R"({"posts": [{"t": "b", "meta": {"w": 2}, "y": 2019}, {"t": "a", "meta": {"w": 1}, "y": "2019"},
                      {"t": "c", "meta": {"w": 2}, "y": null}, {"t": "d", "meta": {"w": 0}}]})";
    // Five letters make index rules easy to read. `nth` counts from 0, so n=2 is c, and n=9 prints
    // nothing. In `slice` the end is exclusive and negative bounds count from the back: start=-2
    // gives de, end=-1 gives abcd. A start of 1.9 acts as 1, an end of 99 stops at the last
    // element, and a start past the end or after `end` gives an empty array.
    const std::string letters = R"({"xs": ["a", "b", "c", "d", "e"]})";
    // Several rows pin how values compare or print. `join` writes null as empty text, hence the
    // double dash in "true--[1, 2]", and 2.0 as 2. `unique` ignores case by default but does not
    // equate ß with ss. `filter` without a value drops null and absent attributes yet keeps false;
    // with value=1 it keeps the integer 1 and not 1.0 or true. `concat` unpacks one level, so [1]
    // with [[2]] has length 2. An empty array passes `group_by` without its attribute, but
    // `concat` still demands `with`.
    run({
        {"{{ xs | first }}/{{ xs | last }}/{{ xs | nth(n=2) }}/{{ [] | first }}|", letters, "a/e/c/|"},
        {"{{ xs | nth(n=9) }}|{{ [] | nth }}|", letters, "||"},
        {"{{ xs | nth(n=1.0) }}", letters,
         fails("Filter call 'nth' failed | Filter `nth` received an incorrect type for arg `n`: got `1.0` but expected a usize")},
        {"{{ xs | nth(1) }}", letters, fails("Filter call 'nth' failed | The `nth` filter has to have an `n` argument")},
        {"{{ xs | join(sep=\", \") }}", letters, "a, b, c, d, e"},
        {"{{ mixed | join(sep=\"-\") }}", R"({"mixed": [1, "a", true, null, [1, 2], {"k": 1}, 2.0]})",
         "1-a-true--[1, 2]-[object]-2"},
        {"{{ xs | join(sep=1) }}", letters,
         fails("Filter call 'join' failed | Filter `join` received an incorrect type for arg `sep`: got `1` but expected a String")},
        {"{{ posts | sort(attribute=\"meta.w\") | map(attribute=\"t\") | join(sep=\",\") }}", posts, "d,a,b,c"},
        {"{{ posts | sort(attribute=\"y\") }}", posts,
         fails("Filter call 'sort' failed | expected number got \"2019\"")},
        {"{{ posts | sort(attribute=\"meta.missing\") }}", posts,
         fails("Filter call 'sort' failed | attribute 'meta.missing' does not reference a field")},
        {"{{ xs | sort(attribute=\"w\") }}", R"({"xs": [{"w": 1}, {"v": 2}]})",
         fails("Filter call 'sort' failed | attribute 'w' does not reference a field")},
        {"{{ [\"b\", \"B\", \"a\"] | sort | join(sep=\" \") }}", "{}", "B a b"},
        {"{{ [3, 1, 2.5] | sort }}", "{}", "[1, 2.5, 3]"},
        {"{{ xs | sort }}", R"({"xs": [[1, 2], [], [0]]})", "[[], [0], [1, 2]]"},
        {"{{ xs | sort }}", R"({"xs": [null, 1]})", fails("Filter call 'sort' failed | Null is not a sortable value")},
        {"{{ [\"A\", \"a\", \"b\"] | unique | join(sep=\",\") }}", "{}", "A,b"},
        {"{{ [\"A\", \"a\", \"b\"] | unique(case_sensitive=true) | join(sep=\",\") }}", "{}", "A,a,b"},
        {"{{ [\"STRASSE\", \"straße\", \"strasse\"] | unique | join(sep=\",\") }}", "{}", "STRASSE,straße"},
        {"{{ [1, \"1\"] | unique }}", "{}", fails("Filter call 'unique' failed | unique filter can't compare multiple types")},
        {"{{ [1.5, 2.5] | unique }}", "{}", fails("Filter call 'unique' failed | Unique floats are not implemented")},
        {"{{ posts | unique(attribute=\"meta.w\") | map(attribute=\"t\") | join(sep=\",\") }}", posts, "b,a,d"},
        {"{{ xs | slice(start=1, end=3) | join }}|{{ xs | slice(start=-2) | join }}|{{ xs | slice(end=-1) | join }}", letters,
         "bc|de|abcd"},
        {"{{ xs | slice(start=1.9) | join }}|{{ xs | slice(start=10) | join }}|{{ xs | slice(start=3, end=2) | join }}|"
         "{{ xs | slice(end=99) | join }}",
         letters, "bcde|||abcde"},
        {"{{ xs | slice(start=\"1\") }}", letters,
         fails("Filter call 'slice' failed | Filter `slice` received an incorrect type for arg `start`: got `\"1\"` but expected a f64")},
        {"{% for year, group in posts | group_by(attribute=\"y\") %}{{ year }}:{{ group | map(attribute=\"t\") | join(sep=\",\") }};{% endfor %}",
         posts, "2019:b,a;"},
        {"{{ [] | group_by | length }}", "{}", "0"},
        {"{{ posts | group_by }}", posts,
         fails("Filter call 'group_by' failed | The `group_by` filter has to have an `attribute` argument")},
        {"{{ items | filter(attribute=\"hidden\") | map(attribute=\"n\") | join(sep=\",\") }}|"
         "{{ items | filter(attribute=\"hidden\", value=true) | map(attribute=\"n\") | join(sep=\",\") }}|"
         "{{ items | filter(attribute=\"hidden\", value=1) | map(attribute=\"n\") | join(sep=\",\") }}",
         R"({"items": [{"n": 1, "hidden": true}, {"n": 2, "hidden": false}, {"n": 3, "hidden": null}, {"n": 4},
                       {"n": 5, "hidden": 1.0}, {"n": 6, "hidden": 1}]})",
         "1,2,5,6|1|6"},
        {"{{ posts | filter(value=1) }}", posts,
         fails("Filter call 'filter' failed | The `filter` filter has to have an `attribute` argument")},
        {"{{ titles | map(attribute=\"title\") | join(sep=\",\") }}",
         R"({"titles": [{"title": "x"}, {"title": null}, {}, {"title": "y"}]})", "x,y"},
        {"{{ posts | map }}", posts, fails("Filter call 'map' failed | The `map` filter has to have an `attribute` argument")},
        {"{{ [1] | concat(with=[2, 3]) }}|{{ [1] | concat(with=2) }}|{{ [1] | concat(with=nested) | length }}",
         R"({"nested": [[2]]})",
         "[1, 2, 3]|[1, 2]|2"},
        {"{{ [] | concat }}", "{}", fails("Filter call 'concat' failed | The `concat` filter has to have a `with` argument")},
        {"{{ \"abc\" | first }}", "{}",
         fails("Filter call 'first' failed | Filter `first` was called on an incorrect value: got `\"abc\"` but expected a Vec<Value>")},
        {"{{ o | sort }}", R"({"o": {"a": 1}})",
         fails("Filter call 'sort' failed | Filter `sort` was called on an incorrect value: got `{\"a\":1}` but expected a Vec<Value>")},
    });
}

// The text filters write the last filter's text straight into the page: the same text,
// escaping and errors as through a value, in escaping and plain templates alike.
TEST(BuiltinTemplates, TextFiltersAtTheEndOfAnOutputTag) {
    // One source with two expected texts, because the escaping template and the plain one must
    // differ in escaping alone.
    struct TextCase {
        std::string source, context, html, txt;
    };
    // `s` holds <, >, & and /, which all change under HTML escaping, so a lost or doubled escape
    // shows in the output. `n` is a number to provoke the type error of `upper`.
    const std::string ctx = R"({"s": "a <b> & c/d", "n": 5, "xs": ["X", "Y"]})";
    // The expected texts fix the order of filtering and escaping. `truncate` counts before
    // escaping: three characters of `s` are "a <", printed as "a &lt;…". With `default`, '<x>' is
    // escaped first, `title` then turns &lt; into &Lt;, and the final escape makes it &amp;Lt;. In
    // the `filter` block the body is already escaped when `upper` sees it, so the entities
    // themselves turn into capitals and are not escaped again. `not` applies after the filter,
    // which is why the result is a lower-case "false".
    const std::vector<TextCase> cases = {
        {"[{{ s | upper }}]", ctx, "[A &lt;B&gt; &amp; C&#x2F;D]", "[A <B> & C/D]"},
        {"[{{ s | title | lower }}]", ctx, "[a &lt;b&gt; &amp; c&#x2F;d]", "[a <b> & c/d]"},
        {"[{{ s | truncate(length=3) }}]", ctx, "[a &lt;…]", "[a <…]"},
        {"[{{ s | upper | safe }}]", ctx, "[A <B> & C/D]", "[A <B> & C/D]"},
        {"[{{ xs | join(sep='/') | lower }}]", ctx, "[x&#x2F;y]", "[x/y]"},
        {"[{{ missing | default(value='<x>') | title }}]", ctx, "[&amp;Lt;X&amp;Gt;]", "[<X>]"},  // the default is escaped too
        {"[{{ not s | upper }}]", ctx, "[false]", "[false]"},
        {"[{{ s ~ '!' | upper }}]", ctx, "[A &lt;B&gt; &amp; C&#x2F;D!]", "[A <B> & C/D!]"},
        {"[{% filter upper %}{{ s | title }}{% endfilter %}]", ctx, "[A &LT;B&GT; &AMP; C&#X2F;D]", "[A <B> & C/D]"},
        {"[{{ n | upper }}]", ctx,
         "error: Failed to render 't.html' | Filter call 'upper' failed | Filter `upper` was called on an incorrect value: got `5` but expected a String",
         "error: Failed to render 't.txt' | Filter call 'upper' failed | Filter `upper` was called on an incorrect value: got `5` but expected a String"},
        {"[{{ s | truncate(length='x') }}]", ctx,
         "error: Failed to render 't.html' | Filter call 'truncate' failed | Filter `truncate` received an incorrect type for arg `length`: got `\"x\"` but expected a usize",
         "error: Failed to render 't.txt' | Filter call 'truncate' failed | Filter `truncate` received an incorrect type for arg `length`: got `\"x\"` but expected a usize"},
    };
    for (const TextCase& c : cases) {
        // Both names are passed explicitly, since the extension is the one thing that differs
        // between the two renders. Each gets a new template set, so the first cannot influence the
        // second.
        EXPECT_EQ(render(c.source, c.context, "t.html"), c.html) << c.source;
        EXPECT_EQ(render(c.source, c.context, "t.txt"), c.txt) << c.source;
    }
}

// Covers two filters that take arguments, one called without any, and one function. The `end` of 9
// inside `__qs` must not reach `range`, which still stops at 2 and joins to "01".
TEST(BuiltinTemplates, ContextEntriesWithTwoUnderscoresAreIgnored) {
    // The renderer adds "__" entries to every filter and function call.
    run({
        {"{{ xs | join(sep=\"+\") }}|{{ range(end=2) | join }}|{{ 0 | date }}",
         R"({"xs": [1, 2], "__lang": "en", "__page_path": "/a/b", "__qs": {"end": 9}})", "1+2|01|1970-01-01"},
    });
}

// Exercises the `is` tests through the parser and renderer, which put "Test call '<name>' failed"
// in front of the tester's own message. Their answers print as "true" or "false", so several can
// be run together in one row and read off in order.
TEST(BuiltinTemplates, Tests) {
    // `nil` is present but null and `missing` is left out, which keeps two cases apart: a null
    // value is defined, though not a number, while a name that is absent is undefined.
    const std::string ctx =
        R"({"n": 7, "f": 2.5, "s": "hello world", "nil": null, "xs": [1, "a", {"k": 1}], "o": {"k": 1}})";
    // What `containing` looks for depends on the tested value: a substring in text, an equal
    // element in an array, a key in an object. `matching` searches anywhere unless the pattern is
    // anchored, so "o\s+w" is found inside "hello world" and "^world" is not. Divisibility by 0
    // answers false and is not an error. An undefined name is accepted by `defined` and
    // `undefined`, but `number` fails on it.
    run({
        {"{{ missing is defined }}{{ missing is undefined }}{{ missing is not defined }}{{ nil is defined }}", ctx,
         "falsetruetruetrue"},
        {"{{ nil is number }}{{ n is number }}{{ s is string }}{{ o is object }}{{ xs is iterable }}{{ s is iterable }}",
         ctx, "falsetruetruetruetruefalse"},
        {"{{ n is odd }}{{ n is even }}{{ f is odd }}{{ f is even }}", ctx, "truefalsetruefalse"},
        {"{{ n is divisibleby(7) }}{{ n is divisibleby(2) }}{{ n is divisibleby(0) }}", ctx, "truefalsefalse"},
        {"{{ s is starting_with(\"hello\") }}{{ s is ending_with(\"world\") }}{{ s is starting_with(\"\") }}", ctx,
         "truetruetrue"},
        {"{{ s is containing(\"o w\") }}{{ xs is containing(\"a\") }}{{ xs is containing(o) }}"
         "{{ o is containing(\"k\") }}{{ o is containing(\"x\") }}",
         ctx, "truetruetruetruefalse"},
        {"{{ s is matching(\"o\\s+w\") }}{{ s is matching(\"^world\") }}", ctx, "truefalse"},
        {"{% if missing is number %}x{% endif %}", ctx,
         fails("Test call 'number' failed | Tester `number` was called on an undefined variable")},
        {"{{ n is defined(1) }}", ctx,
         fails("Test call 'defined' failed | Tester `defined` was called with some args but this test doesn't take args")},
        {"{{ s is starting_with(\"a\", \"b\") }}", ctx,
         fails("Test call 'starting_with' failed | Tester `starting_with` was called with 2 args, the max number is 1")},
        {"{{ s is even }}", ctx, fails("Test call 'even' failed | Tester `odd` was called on a variable that isn't a number")},
        {"{{ n is divisibleby(\"7\") }}", ctx,
         fails("Test call 'divisibleby' failed | Tester `divisibleby` was called with a parameter that isn't a number")},
        {"{{ n is ending_with(\"7\") }}", ctx,
         fails("Test call 'ending_with' failed | Tester `ending_with` was called on a variable that isn't a string")},
        {"{{ o is containing(1) }}", ctx,
         fails("Test call 'containing' failed | Tester `containing` was called with a parameter that isn't a string")},
        {"{{ n is containing(7) }}", ctx,
         fails("Test call 'containing' failed | Tester `containing` can only be used on string, array or map")},
        {"{{ n is matching(\"7\") }}", ctx,
         fails("Test call 'matching' failed | Tester `matching` was called on a variable that isn't a string")},
    });
    // Kept out of the table because the end of this message describes the pattern error in words
    // this test does not pin. Only the text up to that point is compared.
    const std::string bad = render("{{ s is matching(\"(\") }}", ctx);
    EXPECT_TRUE(bad.starts_with(fails("Test call 'matching' failed | Tester `matching`: Invalid regular expression: ")))
        << bad;
}

// Covers the global functions. The environment is prepared before the table runs: one variable
// gets a known value, and the other is removed in case the surrounding environment defines it.
TEST(BuiltinTemplates, Functions) {
    ::setenv("BUILTINS2_TPL_ENV", "a/b&c", 1);
    ::unsetenv("BUILTINS2_TPL_UNSET");
    // Ranges exclude their end: start=2, end=10, step_by=3 stops at 8 because the next value would
    // be 11. The `get_random` rows use ranges with a single possible value, 0 for end=1 and -3 for
    // -3 to -2, so they stay exact. An unnamed argument does not count as `end`. The default of
    // `get_env` keeps its type, so 7 + 1 gives 8. The failing function is called as `oops`, while
    // its argument errors speak of `throw`, a name templates cannot call.
    run({
        {"{{ range(end=5) }}|{{ range(start=2, end=10, step_by=3) }}|{{ range(start=5, end=5) }}", "{}",
         "[0, 1, 2, 3, 4]|[2, 5, 8]|[]"},
        {"{{ range(5) }}", "{}", "error: Failed to render 't.txt' | Function call 'range' failed | "
                                 "Function `range` was called without a `end` argument"},
        {"{{ range(end=5.0) }}", "{}",
         fails("Function call 'range' failed | Function `range` received end=5.0 but `end` can only be a number")},
        {"{{ range(start=6, end=5) }}", "{}",
         fails("Function call 'range' failed | Function `range` was called with a `start` argument greater than the `end` one")},
        {"{{ range(end=20000000) | length }}", "{}",
         fails("Function call 'range' failed | Function `range` would produce 20000000 items, more than the limit of 10000000")},
        {"{{ now(utc=\"yes\") }}", "{}",
         fails("Function call 'now' failed | Function `now` received utc=\"yes\" but `utc` can only be a boolean")},
        {"{{ now(timestamp=true) > 1700000000 }}|{% set t = now(utc=true) %}{{ t is ending_with(\"+00:00\") }}", "{}",
         "true|true"},
        {"{{ oops(message=\"stop here\") }}", "{}", fails("Function call 'oops' failed | stop here")},
        {"{{ oops(message=42) }}", "{}",
         fails("Function call 'oops' failed | Function `throw` received message=42 but `message` can only be a string")},
        {"{{ oops() }}", "{}", fails("Function call 'oops' failed | Function `throw` was called without a `message` argument")},
        {"{{ throw(message=\"x\") }}", "{}", "error: Failed to render 't.txt' | Function 'throw' not found"},
        {"{{ get_random(end=1) }}|{{ get_random(start=-3, end=-2) }}", "{}", "0|-3"},
        {"{{ get_random(start=2, end=2) }}", "{}",
         fails("Function call 'get_random' failed | Function `get_random` was called with a `start` argument (2) not below the `end` one (2)")},
        {"{{ get_random() }}", "{}",
         fails("Function call 'get_random' failed | Function `get_random` didn't receive an `end` argument")},
        {"{{ get_env(name=\"BUILTINS2_TPL_ENV\") }}|{{ get_env(name=\"BUILTINS2_TPL_UNSET\", default=7) + 1 }}", "{}",
         "a/b&c|8"},
        {"{{ get_env(name=\"BUILTINS2_TPL_UNSET\") }}", "{}",
         fails("Function call 'get_env' failed | Environment variable `BUILTINS2_TPL_UNSET` not found")},
        {"{{ get_env(name=1) }}", "{}",
         fails("Function call 'get_env' failed | Function `get_env` received name=1 but `name` can only be a string")},
    });
    // Function results are escaped like any other output.
    temra::Temra set = temra::Temra::default_();
    // run() renders under a ".txt" name, where "a/b&c" comes out unchanged, so the escaping check
    // needs its own set and an ".html" name.
    ASSERT_TRUE(set.add_raw_template("page.html", "{{ get_env(name=\"BUILTINS2_TPL_ENV\") }}"));
    auto out = set.render("page.html", temra::Context());
    // Has to be an ASSERT: the next line reads the output, which does not exist after a failed
    // render.
    ASSERT_TRUE(out) << out.error().display();
    EXPECT_EQ(*out, "a&#x2F;b&amp;c");
    ::unsetenv("BUILTINS2_TPL_ENV");
}

// Covers the inputs `date` accepts, namely integer timestamps and several text forms, and the
// message for each kind it refuses.
TEST(BuiltinTemplates, Date) {
    // The time zone shifts a value that has an offset: 23:30 at +00:00 is 08:30 the next day in
    // Tokyo, hence 2023-05-02. A datetime without an offset ignores the zone and stays 23:30 UTC.
    // Timestamp -1 is one second before the epoch and so falls on 1969-12-31. With both a bad
    // format and a bad zone, the format error is the one reported. Zone names are case-sensitive,
    // and a space in place of the T gets the plain date error.
    run({
        {"{{ 0 | date }}|{{ -1 | date }}|{{ ts | date(format=\"%Y-%m-%d %H:%M\", timezone=\"Asia/Shanghai\") }}",
         R"({"ts": 0})", "1970-01-01|1969-12-31|1970-01-01 08:00"},
        {"{{ d | date(timezone=\"Asia/Tokyo\") }}|{{ d | date }}", R"({"d": "2023-05-01T23:30:00+00:00"})",
         "2023-05-02|2023-05-01"},
        {"{{ d | date(timezone=\"Asia/Tokyo\", format=\"%F %R %Z\") }}", R"({"d": "2023-05-01T23:30:00"})",
         "2023-05-01 23:30 UTC"},
        {"{{ \"2023-05-01\" | date(format=\"%d %B %Y %z\") }}", "{}", "01 May 2023 +0000"},
        {"{{ 1.5 | date }}", "{}", fails("Filter call 'date' failed | Filter `date` was invoked on a float: 1.5")},
        {"{{ \"2023-05-01 10:00:00\" | date }}", "{}",
         fails("Filter call 'date' failed | Error parsing `\"2023-05-01 10:00:00\"` as YYYY-MM-DD date")},
        {"{{ \"2023-05-01Tx\" | date }}", "{}",
         fails("Filter call 'date' failed | Error parsing `\"2023-05-01Tx\"` as rfc3339 date or naive datetime")},
        {"{{ 0 | date(format=\"%Q\", timezone=\"nowhere\") }}", "{}", fails("Filter call 'date' failed | Invalid date format `%Q`")},
        {"{{ 0 | date(timezone=\"asia/shanghai\") }}", "{}",
         fails("Filter call 'date' failed | Error parsing `asia/shanghai` as a timezone")},
        {"{{ 0 | date(format=1) }}", "{}",
         fails("Filter call 'date' failed | Filter `date` received an incorrect type for arg `format`: got `1` but expected a String")},
        {"{{ 0 | date(timezone=true) }}", "{}",
         fails("Filter call 'date' failed | Filter `date` received an incorrect type for arg `timezone`: got `true` but expected a String")},
        {"{{ [1] | date }}", "{}",
         fails("Filter call 'date' failed | Filter `date` received an incorrect type for arg `value`: got `Array [Number(1)]` but expected i64|u64|String")},
    });
}

}  // namespace
