// get, length, reverse, json_encode and as_str through a default template set.
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using builtins_test::run_filter_cases;
using builtins_test::run_template_cases;

// The key is a path. Dots split it, so `items.1` enters `items` and takes index 1, giving 20.
// Quotes around a segment keep its dots, so the quoted `b.c` is one member name. Slashes separate
// segments too, and `~0` stands for a tilde, as in JSON Pointer.
TEST(BuiltinGetFilter, DottedPaths) {
    // Each row holds the filter name, the input as JSON, the arguments as JSON and the expected
    // result or error. `default` replaces only a path that finds nothing: a member that is present
    // but null gives null, not 5. Index `01` has a leading zero and so finds nothing, which gives
    // -1. Without a default, a miss is an error that repeats the key as it was passed.
    run_filter_cases({
        {"get", R"({"a": {"b": 1}})", R"({"key": "a.b"})", "1"},
        {"get", R"({"items": [10, 20]})", R"({"key": "items.1"})", "20"},
        {"get", R"({"a": {"b.c": 2}})", R"({"key": "a.\"b.c\""})", "2"},
        {"get", R"({"a": {"b": {"c": 3}}})", R"({"key": "a/b/c"})", "3"},
        {"get", R"({"a~b": 4})", R"({"key": "a~0b"})", "4"},
        {"get", R"({"a": [1, {"x": [true]}]})", R"({"key": "a"})", R"([1, {"x": [true]}])"},
        {"get", R"({"y": 1})", R"({"key": "x", "default": 0})", "0"},
        {"get", R"({"y": 1})", R"({"key": "x", "default": {"d": [1]}})", R"({"d": [1]})"},
        {"get", R"({"a": null})", R"({"key": "a", "default": 5})", "null"},
        {"get", R"({"items": [10]})", R"({"key": "items.01", "default": -1})", "-1"},
        {"get", R"("text")", R"({"key": "x", "default": 1})", "1"},
        {"get", "null", R"({"key": "x", "default": "d"})", R"("d")"},
        {"get", R"({"y": 1})", R"({"key": "x"})", "error: Filter `get` tried to get key `x` but it wasn't found"},
        {"get", R"({"y": 1})", R"({"key": "a.\"b\""})",
         R"(error: Filter `get` tried to get key `a."b"` but it wasn't found)"},
        {"get", R"({"y": 1})", R"({"default": 0})", "error: The `get` filter has to have an `key` argument"},
        {"get", R"({"y": 1})", "{}", "error: The `get` filter has to have an `key` argument"},
        {"get", R"({"y": 1})", R"({"__": "y"})", "error: The `get` filter has to have an `key` argument"},
        {"get", R"({"y": 1})", R"({"key": 1})",
         "error: Filter `get` received an incorrect type for arg `key`: got `1` but expected a String"},
    });
}

// Both filters work on code points, not bytes or graphemes: `héllo` counts 5 although it takes 6
// bytes in UTF-8, and e plus U+0301 counts 2. Reversing e, U+0301, x therefore leaves the accent
// after the x.
TEST(BuiltinCommonFilters, LengthAndReverse) {
    // Arrays are handled at the top level only: `[1, [2, 3]]` has length 2, and reversing it keeps
    // the inner order.
    run_filter_cases({
        {"length", R"("")", "{}", "0"},
        {"length", R"("héllo")", "{}", "5"},
        {"length", R"("e\u0301")", "{}", "2"},
        {"length", "[]", "{}", "0"},
        {"length", "[1, [2, 3]]", "{}", "2"},
        {"length", R"({"a": 1, "b": 2})", "{}", "2"},
        {"length", "5", "{}", "error: Filter `length` was used on a value that isn't an array, an object, or a string."},
        {"length", "null", "{}",
         "error: Filter `length` was used on a value that isn't an array, an object, or a string."},
        {"reverse", R"("abc")", "{}", R"("cba")"},
        {"reverse", R"("héllo")", "{}", R"("olléh")"},
        {"reverse", R"("e\u0301x")", "{}", R"("x\u0301e")"},
        {"reverse", "[1, [2, 3]]", "{}", "[[2, 3], 1]"},
        {"reverse", "[]", "{}", "[]"},
        {"reverse", "true", "{}",
         "error: Filter `reverse` received an incorrect type for arg `value`: got `true` but expected Array|String"},
        {"reverse", R"({"a": 1.5})", "{}",
         R"(error: Filter `reverse` received an incorrect type for arg `value`: got `{"a":1.5}` but expected Array|String)"},
    });
}

// The two filters write values differently: for 3.0 `json_encode` keeps the fraction, while
// `as_str` gives 3. Piping `as_str` on into `json_encode` adds quotes, which shows that its result
// is a string.
TEST(BuiltinCommonFilters, JsonEncodeAndAsStr) {
    // Pretty printing needs the boolean true; the string `true` still gives compact output.
    run_template_cases({
        {"{{ v | json_encode }}", R"({"v": {"b": 1, "a": [1, 2.0]}})", R"({"a":[1,2.0],"b":1})"},
        {"{{ v | json_encode(pretty=p) }}", R"({"v": {"a": [1]}, "p": "true"})", R"({"a":[1]})"},
        {"{{ v | json_encode(pretty=p) }}", R"({"v": {"a": [1]}, "p": false})", R"({"a":[1]})"},
        {"{{ v | json_encode(pretty=true) }}", R"({"v": {"a": [1], "b": {}, "c": []}})",
         "{\n  \"a\": [\n    1\n  ],\n  \"b\": {},\n  \"c\": []\n}"},
        {"{{ v | json_encode }}", R"({"v": "a/b"})", R"("a/b")"},
        {"{{ v | json_encode }}", R"({"v": "a\tb\u0001\u007fé"})", "\"a\\tb\\u0001\x7f\xc3\xa9\""},
        {"{{ v | json_encode }}", R"({"v": 3.0})", "3.0"},
        {"{{ v | json_encode }}", R"({"v": null})", "null"},
        {"{{ v | as_str }}", R"({"v": [1, "a", [true, null]]})", "[1, a, [true, ]]"},
        {"{{ v | as_str }}", R"({"v": {"k": 1}})", "[object]"},
        {"{{ v | as_str }}", R"({"v": null})", ""},
        {"{{ v | as_str | json_encode }}", R"({"v": 3.0})", R"("3")"},
        {"{{ v | as_str | json_encode }}", R"({"v": -0.5})", R"("-0.5")"},
    });
}

}  // namespace
