// The built-in tests called directly: tested value (or none) + arguments -> answer or
// exact error.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "template-engine/src/builtins/tests_builtin.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;
namespace testers = temra::builtins::testers;
using TestFn = temra::Result<bool> (*)(const Json*, const std::vector<Json>&);

// Calls the tester functions directly, without a template or renderer, and compares each answer or
// error with one expected text. This table maps a name to its function; run() looks up the name
// from each row, turns the JSON texts into a value and an argument list, and makes the call.
// Errors therefore carry the tester's message alone, with no "Test call" level above it. The table
// also feeds UndefinedValues, so an entry added here is checked there without a new row.
const std::map<std::string, TestFn> kTests = {
    {"defined", testers::defined},
    {"undefined", testers::undefined},
    {"odd", testers::odd},
    {"even", testers::even},
    {"string", testers::string},
    {"number", testers::number},
    {"divisibleby", testers::divisibleby},
    {"iterable", testers::iterable},
    {"object", testers::object},
    {"starting_with", testers::starting_with},
    {"ending_with", testers::ending_with},
    {"containing", testers::containing},
    {"matching", testers::matching},
};

// One direct call. An empty `value` and the text "null" are different inputs: the first stands for
// a name that does not exist, the second for an existing name that holds null.
struct Case {
    std::string test;
    std::optional<std::string> value;  // JSON text; none: the name is not defined
    std::string args;                  // JSON array text
    std::string expected;              // "true", "false" or "error: " and the message
};

// Runs every row even after a mismatch, since the comparison is an EXPECT.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::optional<Json> value;
        // Stays empty for an undefined name, which the call below passes on as a null pointer. A
        // JSON null is stored as a value and reaches the tester through a valid pointer.
        if (c.value) value = json(*c.value);
        std::vector<Json> list;
        for (const Json& a : json(c.args)) list.push_back(a);
        // at() throws for a name that is not in kTests, so a misspelled row cannot pass unnoticed.
        // `value` and `list` are locals that outlive the call, which takes them by pointer and
        // reference.
        auto got = kTests.at(c.test)(value ? &*value : nullptr, list);
        EXPECT_EQ(outcome(got), c.expected) << c.test << " of " << c.value.value_or("(undefined)") << " with " << c.args;
    }
}

// Pins that surplus arguments are reported before anything else: `containing` with no value and
// three arguments complains about the count and not about the undefined variable.
TEST(BuiltinTests, DefinedAndArgumentCounts) {
    run({
        {"defined", std::nullopt, "[]", "false"},
        {"defined", "null", "[]", "true"},
        {"undefined", std::nullopt, "[]", "true"},
        {"undefined", "0", "[]", "false"},
        {"defined", "1", "[1]", "error: Tester `defined` was called with some args but this test doesn't take args"},
        {"undefined", std::nullopt, "[1]",
         "error: Tester `undefined` was called with some args but this test doesn't take args"},
        {"string", "\"a\"", "[1, 2]", "error: Tester `string` was called with some args but this test doesn't take args"},
        {"starting_with", "\"a\"", R"(["a", "b"])", "error: Tester `starting_with` was called with 2 args, the max number is 1"},
        {"containing", std::nullopt, "[1, 2, 3]", "error: Tester `containing` was called with 3 args, the max number is 1"},
    });
}

// Generates one row per tester from kTests. The argument list is empty, so the rows also show that
// an undefined value is reported before a missing parameter.
TEST(BuiltinTests, UndefinedValues) {
    std::vector<Case> cases;
    for (const auto& [name, fn] : kTests) {
        // These two exist to answer for a missing value, so they return true or false where the
        // others return an error.
        if (name == "defined" || name == "undefined") continue;
        cases.push_back({name, std::nullopt, "[]", "error: Tester `" + name + "` was called on an undefined variable"});
    }
    run(cases);
}

// Type checks do not convert: the text "1" is not a number, and null is not one either. Arrays and
// objects count as iterable, but text does not.
TEST(BuiltinTests, Kinds) {
    run({
        {"string", "\"\"", "[]", "true"},   {"string", "1", "[]", "false"},
        {"number", "1", "[]", "true"},      {"number", "-1.5", "[]", "true"},
        {"number", "\"1\"", "[]", "false"}, {"number", "null", "[]", "false"},
        {"object", "{}", "[]", "true"},     {"object", "[]", "[]", "false"},
        {"iterable", "[]", "[]", "true"},   {"iterable", "{}", "[]", "true"},
        {"iterable", "\"abc\"", "[]", "false"},
    });
}

// Fractions and signs are the edge cases. 2.5 is not a multiple of 2, so it is odd and not even,
// and 4.5 is divisible by 1.5 because the quotient is exactly 3. A divisor of 0 gives false even
// for 0. A missing parameter gets the same message as one of the wrong type.
TEST(BuiltinTests, OddEvenDivisible) {
    run({
        {"odd", "7", "[]", "true"},
        {"odd", "8", "[]", "false"},
        {"odd", "-7", "[]", "true"},
        {"odd", "2.5", "[]", "true"},
        {"even", "2.5", "[]", "false"},
        {"even", "-4", "[]", "true"},
        {"odd", "\"3\"", "[]", "error: Tester `odd` was called on a variable that isn't a number"},
        {"even", "\"2\"", "[]", "error: Tester `odd` was called on a variable that isn't a number"},
        {"divisibleby", "6", "[3]", "true"},
        {"divisibleby", "-6", "[3]", "true"},
        {"divisibleby", "7", "[-2]", "false"},
        {"divisibleby", "4.5", "[1.5]", "true"},
        {"divisibleby", "0", "[0]", "false"},
        {"divisibleby", "6", "[0]", "false"},
        {"divisibleby", "6", R"(["3"])", "error: Tester `divisibleby` was called with a parameter that isn't a number"},
        {"divisibleby", "6", "[]", "error: Tester `divisibleby` was called with a parameter that isn't a number"},
        {"divisibleby", "true", "[3]", "error: Tester `divisibleby` was called on a variable that isn't a number"},
    });
}

// Comparison is case-sensitive, the empty text is a prefix and suffix of any text, and a prefix
// longer than the text gives false. Numbers are not turned into text on either side, so 1 does not
// start with "1" but fails.
TEST(BuiltinTests, Texts) {
    run({
        {"starting_with", "\"hello\"", R"(["he"])", "true"},
        {"starting_with", "\"hello\"", R"(["lo"])", "false"},
        {"starting_with", "\"hello\"", R"([""])", "true"},
        {"starting_with", "\"he\"", R"(["hello"])", "false"},
        {"starting_with", "\"Hello\"", R"(["he"])", "false"},
        {"ending_with", "\"hello\"", R"(["lo"])", "true"},
        {"ending_with", "\"hello\"", R"([""])", "true"},
        {"starting_with", "1", R"(["1"])", "error: Tester `starting_with` was called on a variable that isn't a string"},
        {"ending_with", "\"a1\"", "[1]", "error: Tester `ending_with` was called with a parameter that isn't a string"},
        {"ending_with", "\"a1\"", "[]", "error: Tester `ending_with` was called with a parameter that isn't a string"},
    });
}

// Array elements must be equal as a whole: 1 and 1.0 differ, {"a": 1} does not match an object
// that also has b, and key order is irrelevant. Objects are searched by key, with case respected.
// The kind of the value is checked before the parameter, so null without arguments gets the
// message about kinds, whereas an array without arguments gets one of its own.
TEST(BuiltinTests, Containing) {
    run({
        {"containing", "\"abc\"", R"(["b"])", "true"},
        {"containing", "\"abc\"", R"(["d"])", "false"},
        {"containing", "\"abc\"", R"([""])", "true"},
        {"containing", "\"abc\"", "[1]", "error: Tester `containing` was called with a parameter that isn't a string"},
        {"containing", "[1, \"a\"]", "[1]", "true"},
        {"containing", "[1]", "[1.0]", "false"},
        {"containing", "[1.0]", "[1]", "false"},
        {"containing", "[]", "[1]", "false"},
        {"containing", R"([{"a": 1, "b": 2}])", R"([{"a": 1}])", "false"},
        {"containing", R"([{"a": 1, "b": 2}])", R"([{"b": 2, "a": 1}])", "true"},
        {"containing", "[1]", "[]", "error: Tester `containing` was called on an array without a parameter"},
        {"containing", R"({"k": 1})", R"(["k"])", "true"},
        {"containing", R"({"k": 1})", R"(["K"])", "false"},
        {"containing", R"({"k": 1})", "[1]", "error: Tester `containing` was called with a parameter that isn't a string"},
        {"containing", "5", "[5]", "error: Tester `containing` can only be used on string, array or map"},
        {"containing", "null", "[]", "error: Tester `containing` can only be used on string, array or map"},
    });
}

// Patterns are written as JSON text inside raw strings, so the doubled backslash in "\\d" reaches
// the tester as \d. The "Straße" row requires \w to accept letters outside ASCII.
TEST(BuiltinTests, Matching) {
    run({
        {"matching", "\"hello world\"", R"(["o w"])", "true"},
        {"matching", "\"hello world\"", R"(["^world"])", "false"},
        {"matching", "\"hello world\"", R"(["^h.*d$"])", "true"},
        {"matching", "\"2023-05-01\"", R"(["^\\d{4}-\\d{2}-\\d{2}$"])", "true"},
        {"matching", "\"Straße\"", R"(["^\\w+$"])", "true"},
        {"matching", "5", R"(["5"])", "error: Tester `matching` was called on a variable that isn't a string"},
        {"matching", "\"5\"", "[5]", "error: Tester `matching` was called with a parameter that isn't a string"},
    });
    // Called without the table because run() compares whole messages, and the last part of this
    // one depends on how the regex error is worded.
    Json value = "abc";
    auto got = testers::matching(&value, {Json("(")});
    // Stops the test if the pattern was accepted, because the lines below read the error.
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().display().starts_with("Tester `matching`: Invalid regular expression: "))
        << got.error().display();
    // The prefix alone would satisfy the check above, so this one requires that some description
    // of the pattern error follows it.
    EXPECT_GT(got.error().display().size(), std::string("Tester `matching`: Invalid regular expression: ").size());
}

}  // namespace
