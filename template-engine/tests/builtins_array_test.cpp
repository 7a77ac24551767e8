// The array filters called directly: input + named arguments -> output or exact error.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "template-engine/src/builtins/filters_array.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;
namespace array = temra::builtins::filters::array;
using FilterFn = temra::Result<Json> (*)(const Json&, const Args&);

// Calls each array filter as a plain function and compares its result, or its exact error, with a
// written text. A test passes a table of rows to run, which finds the function in kFilters by
// name, parses the row's input and arguments from JSON, makes the call and compares the outcome
// text. Rows share nothing but this constant map, so they can be added or reordered freely. The
// test of refused inputs loops over the map, so a filter added here is tested there too.
const std::map<std::string, FilterFn> kFilters = {
    {"first", array::first},   {"last", array::last},         {"nth", array::nth},
    {"join", array::join},     {"sort", array::sort},         {"unique", array::unique},
    {"slice", array::slice},   {"group_by", array::group_by}, {"filter", array::filter},
    {"map", array::map},       {"concat", array::concat},
};

// Rows are filled by position and the four fields are strings, so two swapped texts still compile
// and show up only as a failing row.
struct Case {
    std::string filter;
    std::string input;  // JSON text
    std::string args;   // JSON object text
    std::string expected;  // compact JSON of the result, or "error: " and the message
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Json input = json(c.input);
        // Copied before the call, so that a filter that sorts or moves elements inside the
        // caller's array is caught below even when its result is right.
        const Json before = input;
        // A name missing from the map makes at throw, which fails the test instead of skipping the
        // row.
        auto got = kFilters.at(c.filter)(input, args(c.args));
        // Comparing text keeps 1 and 1.0 apart, which some rows depend on. Object keys come out in
        // sorted order, so an expected text must list them that way: an input of {"y":2019,"i":1}
        // is expected as {"i":1,"y":2019}.
        EXPECT_EQ(outcome(got), c.expected) << c.filter << " of " << c.input << " with " << c.args;
        EXPECT_TRUE(temra::value::json_equal(input, before)) << c.filter << " changed its input";
    }
}

TEST(BuiltinArrayFilters, FirstLastNth) {
    // Positions count from zero, so n = 1 gives the second element. An empty array or an n past
    // the end gives the empty string, not an error, and on an empty array nth doesn't even ask for
    // n. A whole float such as 1.0 is still refused as an index.
    run({
        {"first", "[1, 2, 3]", "{}", "1"},
        {"first", "[]", "{}", R"("")"},
        {"last", "[1, 2, 3]", "{}", "3"},
        {"last", "[]", "{}", R"("")"},
        {"nth", "[1, 2, 3]", R"({"n": 1})", "2"},
        {"nth", "[1, 2, 3]", R"({"n": 5})", R"("")"},
        {"nth", "[]", "{}", R"("")"},
        {"nth", "[1, 2, 3]", "{}", "error: The `nth` filter has to have an `n` argument"},
        {"nth", "[1, 2, 3]", R"({"__": 1})", "error: The `nth` filter has to have an `n` argument"},
        {"nth", "[1, 2, 3]", R"({"n": 1.0})",
         "error: Filter `nth` received an incorrect type for arg `n`: got `1.0` but expected a usize"},
        {"nth", "[1, 2, 3]", R"({"n": -1})",
         "error: Filter `nth` received an incorrect type for arg `n`: got `-1` but expected a usize"},
    });
}

// Pins the order of checks: the input's type comes first. The string "x" would be a bad n for nth,
// yet the expected error speaks of the input.
TEST(BuiltinArrayFilters, NonArrayInputsAreRefusedBeforeArguments) {
    std::vector<Case> cases;
    for (const auto& [name, fn] : kFilters) {
        cases.push_back({name, R"("abc")", R"({"n": "x"})",
                         "error: Filter `" + name + "` was called on an incorrect value: got `\"abc\"` but expected a Vec<Value>"});
        // With no arguments, nth, group_by, filter, map and concat would complain of a missing one
        // if they looked at arguments first.
        cases.push_back({name, R"({"a": 1})", "{}",
                         "error: Filter `" + name + "` was called on an incorrect value: got `{\"a\":1}` but expected a Vec<Value>"});
    }
    run(cases);
}

TEST(BuiltinArrayFilters, Join) {
    // A null element joins as empty text, which leaves two separators side by side in
    // 1-a-true--[1, 2]. The float 3.0 prints as 3, so the row without a separator ends in 2.5
    // followed by 3. The separator \\n is a backslash and an n, and stays so. Unlike the attribute
    // of sort, sep has its type checked even for an empty array.
    run({
        {"join", R"([1, "a", true, null, [1, 2], {"k": 1}])", R"({"sep": "-"})", R"("1-a-true--[1, 2]-[object]")"},
        {"join", R"([1, "a", 2.5, 3.0])", "{}", R"("1a2.53")"},
        {"join", "[]", R"({"sep": ", "})", R"("")"},
        {"join", R"(["a", "b"])", R"({"sep": "\\n"})", R"("a\\nb")"},
        {"join", "[1]", R"({"sep": 1})",
         "error: Filter `join` received an incorrect type for arg `sep`: got `1` but expected a String"},
        {"join", "[]", R"({"sep": 1})",
         "error: Filter `join` received an incorrect type for arg `sep`: got `1` but expected a String"},
    });
}

TEST(BuiltinArrayFilters, Sort) {
    // The first element sets the type the others must have: [1, "a"] expects a number and ["a", 1]
    // a string, while integers and floats mix. Strings compare by bytes, so "B" precedes "a" and
    // "é" comes last. Equal keys keep their input order, as "a" and "c" do with weight 3. An
    // attribute path may hold array positions, or a quoted part for a key containing a dot; an
    // empty path sorts by the elements themselves. A missing attribute is an error.
    run({
        {"sort", "[3, 1, 2]", "{}", "[1,2,3]"},
        {"sort", "[1, 2.5, 2]", "{}", "[1,2,2.5]"},
        {"sort", "[true, false]", "{}", "[false,true]"},
        {"sort", R"(["b", "B", "a", "ab", "é"])", "{}", R"(["B","a","ab","b","é"])"},
        {"sort", "[[1, 2], [1], []]", "{}", "[[],[1],[1,2]]"},
        {"sort", "[]", R"({"attribute": 5})", "[]"},
        {"sort", R"([{"meta": {"weight": 3}, "n": "a"}, {"meta": {"weight": 1}, "n": "b"},
                     {"meta": {"weight": 3}, "n": "c"}, {"meta": {"weight": 2}, "n": "d"}])",
         R"({"attribute": "meta.weight"})",
         R"([{"meta":{"weight":1},"n":"b"},{"meta":{"weight":2},"n":"d"},{"meta":{"weight":3},"n":"a"},{"meta":{"weight":3},"n":"c"}])"},
        {"sort", R"([{"meta": {"weight": 3}}, {"meta": {}}])", R"({"attribute": "meta.weight"})",
         "error: attribute 'meta.weight' does not reference a field"},
        {"sort", R"([{"n": 1}, {"m": 2}])", R"({"attribute": "m"})", "error: attribute 'm' does not reference a field"},
        {"sort", R"([{"a.b": 2}, {"a.b": 1}])", R"({"attribute": "\"a.b\""})", R"([{"a.b":1},{"a.b":2}])"},
        {"sort", R"([{"items": [{"k": 2}]}, {"items": [{"k": 1}]}])", R"({"attribute": "items.0.k"})",
         R"([{"items":[{"k":1}]},{"items":[{"k":2}]}])"},
        {"sort", "[2, 1]", R"({"attribute": ""})", "[1,2]"},
        {"sort", R"(["b", "a", "b", ""])", R"({"attribute": ""})", R"(["","a","b","b"])"},
        {"sort", R"(["b", "a", null])", "{}", "error: expected string got null"},
        {"sort", "[1]", R"({"attribute": 1})",
         "error: Filter `sort` received an incorrect type for arg `attribute`: got `1` but expected a String"},
        {"sort", R"([1, "a"])", "{}", R"(error: expected number got "a")"},
        {"sort", R"(["a", 1])", "{}", "error: expected string got 1"},
        {"sort", "[true, 1]", "{}", "error: expected bool got 1"},
        {"sort", "[[1], {}]", "{}", "error: expected array got {}"},
        {"sort", "[null, 1]", "{}", "error: Null is not a sortable value"},
        {"sort", R"([{"a": 1}])", "{}", "error: Object is not a sortable value"},
    });
}

TEST(BuiltinArrayFilters, Unique) {
    // The first of several equal elements is kept. Strings are compared in lower case by default,
    // which is not full case folding: "STRASSE" and "strasse" merge but "Straße" stays. The Greek
    // pair needs a capital sigma at the end of a word to match the small final form. Integers must
    // fit a signed 64-bit number. With an attribute, the first element must have it, while a later
    // one without it is dropped: of i = 1 to 4, element 2 lacks t, 3 repeats "X" as "x", and 1 and
    // 4 remain.
    run({
        {"unique", R"(["A", "a", "b"])", "{}", R"(["A","b"])"},
        {"unique", R"(["A", "a", "b"])", R"({"case_sensitive": true})", R"(["A","a","b"])"},
        {"unique", R"(["Straße", "STRASSE", "strasse"])", "{}", R"(["Straße","STRASSE"])"},
        {"unique", R"(["ΟΔΟΣ", "οδος"])", "{}", R"(["ΟΔΟΣ"])"},
        {"unique", "[1, 2, 1, 3, 2]", "{}", "[1,2,3]"},
        {"unique", "[-1, -1, 0]", "{}", "[-1,0]"},
        {"unique", "[true, false, true]", "{}", "[true,false]"},
        {"unique", "[]", R"({"case_sensitive": "x"})", "[]"},
        {"unique", R"([1, "1"])", "{}", "error: unique filter can't compare multiple types"},
        {"unique", "[1, 1.5]", "{}", "error: expected number got 1.5"},
        {"unique", "[1, 18446744073709551615]", "{}", "error: expected number got 18446744073709551615"},
        {"unique", "[1.5, 2.5]", "{}", "error: Unique floats are not implemented"},
        {"unique", "[[1], [1]]", "{}", "error: Unique arrays are not implemented"},
        {"unique", R"([{"a": 1}])", "{}", "error: Unique objects are not implemented"},
        {"unique", "[null, null]", "{}", "error: Null is not a unique value"},
        {"unique", R"(["a"])", R"({"case_sensitive": 1})",
         "error: Filter `unique` received an incorrect type for arg `case_sensitive`: got `1` but expected a bool"},
        {"unique", R"(["a"])", R"({"attribute": true})",
         "error: Filter `unique` received an incorrect type for arg `attribute`: got `true` but expected a String"},
        {"unique", R"([{"t": "X", "i": 1}, {"i": 2}, {"t": "x", "i": 3}, {"t": "y", "i": 4}])",
         R"({"attribute": "t"})", R"([{"i":1,"t":"X"},{"i":4,"t":"y"}])"},
        {"unique", R"([{"i": 2}, {"t": "x"}])", R"({"attribute": "t"})", "error: attribute 't' does not reference a field"},
        {"unique", R"([{"t": "x"}, {"t": 1}])", R"({"attribute": "t"})", "error: unique filter can't compare multiple types"},
    });
}

TEST(BuiltinArrayFilters, Slice) {
    const std::string five = R"(["a", "b", "c", "d", "e"])";
    // A negative bound is added to the length before the fraction is cut: -2.5 + 5 = 2.5 becomes 2
    // and starts at "c", whereas cutting first would start at "d". Bounds outside the array are
    // clamped, so -99 means 0 and 1e300 means the end, and a start at or past the end bound gives
    // an empty array. A null bound is a type error, not an absent one.
    run({
        {"slice", five, R"({"start": 1, "end": 3})", R"(["b","c"])"},
        {"slice", five, R"({"start": -2})", R"(["d","e"])"},
        {"slice", five, R"({"end": -1})", R"(["a","b","c","d"])"},
        {"slice", five, R"({"start": -99})", R"(["a","b","c","d","e"])"},
        {"slice", five, R"({"start": -2.5})", R"(["c","d","e"])"},
        {"slice", five, R"({"start": 1.9})", R"(["b","c","d","e"])"},
        {"slice", five, R"({"start": 10})", "[]"},
        {"slice", five, R"({"start": 3, "end": 2})", "[]"},
        {"slice", five, R"({"end": 99})", R"(["a","b","c","d","e"])"},
        {"slice", five, R"({"end": 1e300})", R"(["a","b","c","d","e"])"},
        {"slice", five, R"({"end": -10})", "[]"},
        {"slice", five, "{}", R"(["a","b","c","d","e"])"},
        {"slice", "[]", R"({"start": "x"})", "[]"},
        {"slice", five, R"({"start": "1"})",
         R"(error: Filter `slice` received an incorrect type for arg `start`: got `"1"` but expected a f64)"},
        {"slice", five, R"({"end": null})",
         "error: Filter `slice` received an incorrect type for arg `end`: got `null` but expected a f64"},
    });
}

TEST(BuiltinArrayFilters, GroupBy) {
    // Group names are strings, so 2019 and "2019" share a group; other values use their compact
    // JSON as the name. Elements whose attribute is null or missing are left out. An empty
    // attribute reads the key "" here, whereas sort takes it as the element itself.
    run({
        {"group_by", R"([{"y": 2019, "i": 1}, {"y": "2019", "i": 2}, {"y": null, "i": 3}, {"i": 4}, {"y": 2020, "i": 5}])",
         R"({"attribute": "y"})", R"({"2019":[{"i":1,"y":2019},{"i":2,"y":"2019"}],"2020":[{"i":5,"y":2020}]})"},
        {"group_by", R"([{"k": 2.5}, {"k": true}, {"k": [1, "a"]}, {"k": {"b": 1}}])", R"({"attribute": "k"})",
         R"({"2.5":[{"k":2.5}],"[1,\"a\"]":[{"k":[1,"a"]}],"true":[{"k":true}],"{\"b\":1}":[{"k":{"b":1}}]})"},
        {"group_by", R"([{"a": {"b": "x"}}, {"a": {"b": "x"}}])", R"({"attribute": "a.b"})",
         R"({"x":[{"a":{"b":"x"}},{"a":{"b":"x"}}]})"},
        {"group_by", R"([{"": "e"}, {"x": 1}])", R"({"attribute": ""})", R"({"e":[{"":"e"}]})"},
        {"group_by", "[]", "{}", "{}"},
        {"group_by", "[1]", "{}", "error: The `group_by` filter has to have an `attribute` argument"},
        {"group_by", "[1]", R"({"attribute": 1})",
         "error: Filter `group_by` received an incorrect type for arg `attribute`: got `1` but expected a String"},
    });
}

TEST(BuiltinArrayFilters, Filter) {
    // The values of hidden cover true, false, null, absent, integer 1 and float 1.0, so the rows
    // below tell presence, truth and number type apart.
    const std::string items =
        R"([{"n": 1, "hidden": true}, {"n": 2, "hidden": false}, {"n": 3, "hidden": null}, {"n": 4},
            {"n": 5, "hidden": 1}, {"n": 6, "hidden": 1.0}])";
    // Without a value, the test is for a present, non-null attribute, so false is kept. With one,
    // equality is strict about type: true, 1 and 1.0 each select a different element. Arrays and
    // objects are compared in depth.
    run({
        {"filter", items, R"({"attribute": "hidden"})",
         R"([{"hidden":true,"n":1},{"hidden":false,"n":2},{"hidden":1,"n":5},{"hidden":1.0,"n":6}])"},
        {"filter", items, R"({"attribute": "hidden", "value": true})", R"([{"hidden":true,"n":1}])"},
        {"filter", items, R"({"attribute": "hidden", "value": 1})", R"([{"hidden":1,"n":5}])"},
        {"filter", items, R"({"attribute": "hidden", "value": 1.0})", R"([{"hidden":1.0,"n":6}])"},
        {"filter", R"([{"t": [1, {"a": "x"}]}, {"t": [1, {"a": "y"}]}])", R"({"attribute": "t", "value": [1, {"a": "x"}]})",
         R"([{"t":[1,{"a":"x"}]}])"},
        {"filter", "[]", "{}", "[]"},
        {"filter", "[1]", R"({"value": 1})", "error: The `filter` filter has to have an `attribute` argument"},
        {"filter", "[1]", R"({"attribute": null})",
         "error: Filter `filter` received an incorrect type for arg `attribute`: got `null` but expected a String"},
    });
}

TEST(BuiltinArrayFilters, Map) {
    // Null and missing attributes are dropped but 0 is kept, so five elements give three results.
    // An array found at the path stays one element.
    run({
        {"map", R"([{"title": "a"}, {"title": null}, {}, {"title": "b"}, {"title": 0}])", R"({"attribute": "title"})",
         R"(["a","b",0])"},
        {"map", R"([{"m": {"t": [1]}}])", R"({"attribute": "m.t"})", "[[1]]"},
        {"map", "[]", "{}", "[]"},
        {"map", "[1]", "{}", "error: The `map` filter has to have an `attribute` argument"},
        {"map", "[1]", R"({"attribute": []})",
         "error: Filter `map` received an incorrect type for arg `attribute`: got `[]` but expected a String"},
    });
}

TEST(BuiltinArrayFilters, Concat) {
    // An array given as with is spliced in by one level, so [[2]] adds [2]; another value, null
    // included, is appended whole. An empty input doesn't excuse a missing with, unlike the
    // attribute of map or filter.
    run({
        {"concat", "[1]", R"({"with": [2, 3]})", "[1,2,3]"},
        {"concat", "[1]", R"({"with": 2})", "[1,2]"},
        {"concat", "[1]", R"({"with": [[2]]})", "[1,[2]]"},
        {"concat", "[1]", R"({"with": null})", "[1,null]"},
        {"concat", "[]", R"({"with": {"a": 1}})", R"([{"a":1}])"},
        {"concat", "[1]", "{}", "error: The `concat` filter has to have a `with` argument"},
        {"concat", "[]", R"({"__": [2]})", "error: The `concat` filter has to have a `with` argument"},
    });
}

TEST(BuiltinArrayFilters, ExtraArgumentsAreIgnored) {
    // Names that a filter doesn't read, with or without leading underscores, must neither fail the
    // call nor change its result.
    run({
        {"join", "[1, 2]", R"({"sep": "+", "__page_path": "/x", "__lang": "en", "other": 1})", R"("1+2")"},
        {"sort", "[2, 1]", R"({"__qs": {"a": 1}})", "[1,2]"},
    });
}

}  // namespace
