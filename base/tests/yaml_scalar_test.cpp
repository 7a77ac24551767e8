/*
 * Checks which JSON value and type a single YAML scalar becomes. value_of puts the scalar under a
 * key, parses the document and returns the value, which the tests compare with a table. NaN and
 * tags that do not fit their text need tests of their own, as the first equals nothing and the
 * second yields no value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/src/yaml/json.hpp"

namespace {

using nlohmann::json;

// The value under key "v" of a one-line document "v: <text>".
json value_of(const std::string& text) {
    // The text may run over several lines, as the block scalar in the table does, since it comes
    // last in the document.
    auto doc = utils::yaml::parse("v: " + text);
    EXPECT_TRUE(doc) << text << ": " << doc.error().to_string();
    // After a failed parse the test is already marked as failed, and a null value lets the
    // remaining rows run.
    return doc ? (*doc)["v"] : json();
}

struct Typed {
    const char* text;
    json expected;
};

TEST(YamlScalars, CoreSchemaTyping) {
    // Integers that fit 64 bits stay integers: 18446744073709551615 is 2^64-1 and
    // -9223372036854775808 is -2^63, and one step beyond either gives a float. A leading zero does
    // not mean octal, so 007 is 7, and hexadecimal takes no sign, so -0x1 stays text. Quotes or
    // !!str keep text as text, whereas an unknown tag such as !custom leaves the usual typing in
    // force.
    const Typed cases[] = {
        // null forms
        {"", nullptr}, {"~", nullptr}, {"null", nullptr}, {"Null", nullptr}, {"NULL", nullptr},
        {"nULL", "nULL"}, {"'null'", "null"}, {"\"~\"", "~"},
        // booleans: only the core-schema spellings; YAML 1.1 words stay text
        {"true", true}, {"True", true}, {"TRUE", true}, {"false", false}, {"False", false}, {"FALSE", false},
        {"tRUE", "tRUE"}, {"yes", "yes"}, {"no", "no"}, {"on", "on"}, {"off", "off"}, {"y", "y"},
        {"'true'", "true"},
        // integers
        {"0", std::uint64_t{0}}, {"42", std::uint64_t{42}}, {"+7", std::uint64_t{7}}, {"-7", std::int64_t{-7}},
        {"007", std::uint64_t{7}}, {"-0", std::uint64_t{0}}, {"0x1F", std::uint64_t{31}}, {"0o17", std::uint64_t{15}},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"0X1F", "0X1F"}, {"0x", "0x"}, {"0o8", "0o8"}, {"-0x1", "-0x1"}, {"1_000", "1_000"},
        {"'42'", "42"}, {"\"42\"", "42"},
        // floats
        {"1.5", 1.5}, {"-2.25", -2.25}, {"1.", 1.0}, {".5", 0.5}, {"1e3", 1000.0}, {"+1.5E-1", 0.15},
        {"18446744073709551616", 18446744073709551616.0}, {"-9223372036854775809", -9223372036854775809.0},
        {".inf", std::numeric_limits<double>::infinity()}, {"-.Inf", -std::numeric_limits<double>::infinity()},
        {"+.INF", std::numeric_limits<double>::infinity()}, {"1e400", std::numeric_limits<double>::infinity()},
        {".", "."}, {"1e", "1e"}, {"e3", "e3"}, {"inf", "inf"}, {"'1.5'", "1.5"},
        // strings and explicit tags
        {"hello world", "hello world"}, {"2024-01-02", "2024-01-02"}, {"!!str 5", "5"}, {"!!str true", "true"},
        {"!!int 0x10", std::uint64_t{16}}, {"!!float 3", 3.0}, {"!!bool FALSE", false}, {"!!null ~", nullptr},
        {"!custom 5", std::uint64_t{5}}, {"|\n  block 5\n", "block 5\n"},
    };
    for (const auto& c : cases) {
        json got = value_of(c.text);
        EXPECT_EQ(got, c.expected) << "text: " << c.text;
        // nlohmann compares numbers by value across types, so 3 equals 3.0; only the type check
        // tells an integer from a float.
        EXPECT_EQ(got.type(), c.expected.type()) << "text: " << c.text;
    }
}

// NaN is unequal even to itself, so the type and isnan are checked instead of equality.
TEST(YamlScalars, NanKeepsItsType) {
    for (const char* text : {".nan", ".NaN", ".NAN"}) {
        json got = value_of(text);
        ASSERT_TRUE(got.is_number_float()) << text;
        EXPECT_TRUE(std::isnan(got.get<double>())) << text;
    }
    EXPECT_EQ(value_of(".Nan"), ".Nan");
}

// An explicit tag does not fall back to text or to another type: 1.5 is a valid float but fails
// under !!int, and yes is no boolean in the core schema.
TEST(YamlScalars, ExplicitTagsRejectTextThatDoesNotFit) {
    for (const char* text : {"!!int abc", "!!int 1.5", "!!float x", "!!bool yes", "!!null 0"}) {
        auto doc = utils::yaml::parse(std::string("v: ") + text);
        ASSERT_FALSE(doc) << text;
        EXPECT_TRUE(doc.error().to_string().starts_with("invalid value ")) << doc.error().to_string();
    }
}

}  // namespace
