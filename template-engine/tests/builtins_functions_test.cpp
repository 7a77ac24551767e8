// The built-in functions called directly: named arguments -> result or exact error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "template-engine/src/builtins/functions_builtin.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;
namespace functions = temra::builtins::functions;
using FunctionFn = temra::Result<Json> (*)(const Args&);

// Calls the built-in functions directly and compares each result or error with a written text.
// Rows name a function, which run looks up in this map and calls with the parsed arguments.
// Results that depend on the clock, on chance or on a very large output can't be written as rows,
// so those tests call the function themselves and check type, form or range. The environment test
// also changes variables of the whole process and removes them afterwards.
const std::map<std::string, FunctionFn> kFunctions = {
    {"range", functions::range}, {"now", functions::now}, {"oops", functions::oops},
    {"get_random", functions::get_random}, {"get_env", functions::get_env},
};

// Filled by position from three strings, so the order of the fields matters to each table below.
struct Case {
    std::string function;
    std::string args;      // JSON object text
    std::string expected;  // compact JSON of the result, or "error: " and the message
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(outcome(kFunctions.at(c.function)(args(c.args))), c.expected) << c.function << " with " << c.args;
}

TEST(BuiltinFunctions, Range) {
    // The end is excluded, so 2 to 10 by 3 gives 2, 5, 8. Equal bounds give an empty array even
    // with a step of 0, which is otherwise an error. In the row near the 64-bit maximum, adding
    // the step to the first item would wrap around, so the loop has to stop after one item. A bad
    // step_by is reported before a missing end, and its message calls the argument step.
    run({
        {"range", R"({"end": 5})", "[0,1,2,3,4]"},
        {"range", R"({"start": 2, "end": 10, "step_by": 3})", "[2,5,8]"},
        {"range", R"({"start": 5, "end": 5})", "[]"},
        {"range", R"({"start": 3, "end": 3, "step_by": 0})", "[]"},
        {"range", R"({"start": 18446744073709551613, "end": 18446744073709551615, "step_by": 18446744073709551615})",
         "[18446744073709551613]"},
        {"range", R"({"start": 6, "end": 5})",
         "error: Function `range` was called with a `start` argument greater than the `end` one"},
        {"range", R"({"end": 5.0})", "error: Function `range` received end=5.0 but `end` can only be a number"},
        {"range", R"({"end": -1})", "error: Function `range` received end=-1 but `end` can only be a number"},
        {"range", R"({"end": "5"})", R"(error: Function `range` received end="5" but `end` can only be a number)"},
        {"range", "{}", "error: Function `range` was called without a `end` argument"},
        {"range", R"({"__": 5})", "error: Function `range` was called without a `end` argument"},
        {"range", R"({"start": -1, "end": 5})", "error: Function `range` received start=-1 but `start` can only be a number"},
        {"range", R"({"end": 5, "step_by": 1.5})",
         "error: Function `range` received step_by=1.5 but `step` can only be a number"},
        {"range", R"({"start": 1, "step_by": "x"})",
         R"(error: Function `range` received step_by="x" but `step` can only be a number)"},
        {"range", R"({"end": 3, "step_by": 0})",
         "error: Function `range` was called with a `step_by` argument of 0 and a `start` below the `end`"},
        {"range", R"({"end": 10000001})",
         "error: Function `range` would produce 10000001 items, more than the limit of 10000000"},
        {"range", R"({"end": 18446744073709551615})",
         "error: Function `range` would produce 18446744073709551615 items, more than the limit of 10000000"},
    });
    // The limit counts items, not the size of end: 20000000 in steps of 2 is exactly 10000000
    // items and is allowed.
    auto largest = functions::range(args(R"({"end": 20000000, "step_by": 2})"));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 10'000'000u);
    // The last item is 2 times 9999999, one step below the excluded end.
    EXPECT_EQ(largest->back(), Json(19'999'998u));
}

TEST(BuiltinFunctions, Now) {
    // Both flags must be real booleans; the text "true" and the number 1 are refused rather than
    // converted.
    run({
        {"now", R"({"utc": "true"})", R"(error: Function `now` received utc="true" but `utc` can only be a boolean)"},
        {"now", R"({"timestamp": 1})", "error: Function `now` received timestamp=1 but `timestamp` can only be a boolean"},
    });
    // The fraction may be absent or have 3, 6 or 9 digits, and the offset must be numeric, so a
    // time ending in Z doesn't match.
    const std::regex rfc3339(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?[+-]\d{2}:\d{2})");
    auto local = functions::now(args("{}"));
    // Stops the test here on a failed call, since the next line reads the string inside the
    // result.
    ASSERT_TRUE(local && local->is_string());
    EXPECT_TRUE(std::regex_match(local->get<std::string>(), rfc3339)) << *local;
    auto utc = functions::now(args(R"({"utc": true})"));
    ASSERT_TRUE(utc && utc->is_string());
    EXPECT_TRUE(std::regex_match(utc->get<std::string>(), rfc3339)) << *utc;
    EXPECT_TRUE(utc->get<std::string>().ends_with("+00:00")) << *utc;
    auto stamp = functions::now(args(R"({"timestamp": true, "utc": false})"));
    ASSERT_TRUE(stamp && stamp->is_number_integer());
    // Only a lower bound can be tested against a running clock; a machine whose clock is set
    // before this second fails the test.
    EXPECT_GT(stamp->get<std::int64_t>(), 1'700'000'000);
}

TEST(BuiltinFunctions, Oops) {
    // This function has no successful result: a string message becomes the error itself. Its
    // argument errors use the name throw, not oops.
    run({
        {"oops", R"({"message": "stop here"})", "error: stop here"},
        {"oops", R"({"message": 42})", "error: Function `throw` received message=42 but `message` can only be a string"},
        {"oops", "{}", "error: Function `throw` was called without a `message` argument"},
        {"oops", R"({"__": "unnamed"})", "error: Function `throw` was called without a `message` argument"},
    });
}

TEST(BuiltinFunctions, GetRandom) {
    // The end is excluded and start defaults to 0, so these ranges hold a single number and the
    // result is certain. Equal bounds leave nothing to draw and are an error, and both bounds must
    // be signed 64-bit integers.
    run({
        {"get_random", R"({"end": 1})", "0"},
        {"get_random", R"({"start": 5, "end": 6})", "5"},
        {"get_random", "{}", "error: Function `get_random` didn't receive an `end` argument"},
        {"get_random", R"({"end": 1.0})", "error: Function `get_random` received end=1.0 but `end` can only be a number"},
        {"get_random", R"({"start": "a", "end": 2})",
         R"(error: Function `get_random` received start="a" but `start` can only be a number)"},
        {"get_random", R"({"end": 9223372036854775808})",
         "error: Function `get_random` received end=9223372036854775808 but `end` can only be a number"},
        {"get_random", R"({"start": 3, "end": 3})",
         "error: Function `get_random` was called with a `start` argument (3) not below the `end` one (3)"},
    });
    std::set<std::int64_t> seen;
    // The range from -3 to -1 holds two numbers. If they are equally likely, the chance that 200
    // draws miss one of them is 2 in 2 to the power 200, so the test is random but doesn't fail by
    // bad luck in practice.
    for (int i = 0; i < 200; ++i) {
        auto got = functions::get_random(args(R"({"start": -3, "end": -1})"));
        ASSERT_TRUE(got && got->is_number_integer());
        seen.insert(got->get<std::int64_t>());
    }
    // Equality of the sets proves two things: both numbers were drawn, and the excluded end -1 was
    // not.
    EXPECT_EQ(seen, (std::set<std::int64_t>{-3, -2}));
    // The distance between these bounds is 2 to the power 64 minus 1, too large for a signed
    // 64-bit difference, yet the call must succeed.
    auto wide = functions::get_random(args(R"({"start": -9223372036854775808, "end": 9223372036854775807})"));
    ASSERT_TRUE(wide && wide->is_number_integer());
}

TEST(BuiltinFunctions, GetEnv) {
    ::setenv("BUILTINS2_SET", "a/b&c", 1);
    ::setenv("BUILTINS2_BAD_UTF8", "\xff\xfe", 1);
    ::unsetenv("BUILTINS2_UNSET");
    run({
        {"get_env", R"({"name": "BUILTINS2_SET"})", R"("a/b&c")"},
        {"get_env", R"({"name": "BUILTINS2_SET", "default": 7})", R"("a/b&c")"},
        {"get_env", R"({"name": "BUILTINS2_UNSET", "default": 7})", "7"},
        {"get_env", R"({"name": "BUILTINS2_UNSET", "default": null})", "null"},
        {"get_env", R"({"name": "BUILTINS2_UNSET"})", "error: Environment variable `BUILTINS2_UNSET` not found"},
        {"get_env", R"({"name": "BUILTINS2_BAD_UTF8"})", "error: Environment variable `BUILTINS2_BAD_UTF8` not found"},
        {"get_env", R"({"name": "BUILTINS2_BAD_UTF8", "default": "d"})", R"("d")"},
        {"get_env", R"({"name": "BUILTINS2_SET\u0000X", "default": 1})", "1"},
        {"get_env", "{}", "error: Function `get_env` didn't receive a `name` argument"},
        {"get_env", R"({"name": 1})", "error: Function `get_env` received name=1 but `name` can only be a string"},
    });
    ::unsetenv("BUILTINS2_SET");
    ::unsetenv("BUILTINS2_BAD_UTF8");
}

}  // namespace
