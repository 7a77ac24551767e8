// The nesting bound of values: deep JSON text is refused when read, the renderer does
// not build deeper arrays, and every walk over a value at the bound fits a small stack.
#include <gtest/gtest.h>

#include <string>

#include "template-engine/tests/render_test_support.hpp"
#include "template-engine/tests/small_stack_test_support.hpp"

namespace {

using temra::value::deeper_than;
using temra::value::Json;
using temra::value::kMaxDepth;
using temra::value::parse_json;

// Repeats open and close around inner, so the nesting is depth times the containers one open
// starts: "[" adds one level per repeat, "{"k": [" adds two. A depth of 0 leaves inner alone.
std::string nested(size_t depth, std::string_view open = "[", std::string_view close = "]",
                   std::string_view inner = "1") {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// Objects and arrays count together towards the bound, and the error points at the bracket that
// crosses it. In the two-line case the outer object is level 1 and the first inner brace sits at
// column 2, so level 257 is the 256th inner brace, at column 2 + 255 * 5 = 1277.
TEST(ValueDepth, DeepJsonTextIsRefused) {
    struct Case {
        std::string text;
        std::string error;  // empty: accepted
    } cases[] = {
        {nested(kMaxDepth), ""},
        {"{\"x\": " + nested(kMaxDepth - 1) + "}", ""},
        {nested(kMaxDepth + 1), "nested deeper than 256 levels at line 1, column 257"},
        {std::string(100'000, '['), "nested deeper than 256 levels at line 1, column 257"},
        {"{\"x\":\n " + nested(100'000, "{\"a\":", "}"), "nested deeper than 256 levels at line 2, column 1277"},
        // Brackets inside strings are text.
        {"[\"" + std::string(1000, '[') + "\\\"[\"]", ""},
    };
    for (const auto& c : cases) {
        auto r = parse_json(c.text);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << c.text.substr(0, 40) << ": " << r.error.message;
        } else {
            ASSERT_FALSE(r) << c.text.substr(0, 40);
            EXPECT_EQ(r.error.message, c.error);
        }
    }
}

// Each depth is pinned from both sides: the value is not deeper than it, but deeper than one less.
// In [1, [2], {"a": [[]]}] the deepest path is array, object, array, empty array, which gives 4.
TEST(ValueDepth, DeeperThanCountsContainers) {
    struct Case {
        std::string json;
        size_t depth;  // the value's nesting
    } cases[] = {
        {"1", 0}, {"[]", 1}, {"{}", 1}, {"[1, [2], {\"a\": [[]]}]", 4}, {"[[], [], [[[1]]]]", 4}, {nested(200), 200},
    };
    for (const auto& c : cases) {
        Json v = *parse_json(c.json).value;
        EXPECT_FALSE(deeper_than(v, c.depth)) << c.json;
        // A scalar has depth 0, and 0 - 1 would wrap to the largest size_t, so the lower check is
        // left out for it.
        if (c.depth > 0) {
            EXPECT_TRUE(deeper_than(v, c.depth - 1)) << c.json;
        }
    }
}

TEST(ValueDepth, TemplatesCannotBuildDeeperArrays) {
    using temra::render_test::render_one;
    auto items = [](size_t n) {
        std::string list = "[0";
        for (size_t i = 1; i < n; ++i) list += ",0";
        return "{\"items\": " + list + "]}";
    };
    // Each pass wraps x in one more array, so n items leave x nested n levels deep while its
    // length stays 1.
    std::string grow = "{% set_global x = 1 %}{% for i in items %}{% set_global x = [x] %}{% endfor %}";
    EXPECT_EQ(render_one(grow + "{{ x | length }}", items(kMaxDepth), "t.txt"), "1");
    EXPECT_EQ(render_one(grow + "{{ x | length }}", items(100'000), "t.txt"),
              "ERR: Failed to render 't.txt' | An array in 't.txt' would nest more than 256 levels deep");
    // A context value one below the bound may be wrapped once, not twice.
    std::string ctx = "{\"d\": " + nested(kMaxDepth - 1) + "}";
    EXPECT_EQ(render_one("{{ [d] | length }}", ctx, "t.txt"), "1");
    // d is 255 levels deep, so e reaches 256 and [e] would be the 257th.
    EXPECT_EQ(render_one("{% set e = [d] %}{{ [e] | length }}", ctx, "t.txt"),
              "ERR: Failed to render 't.txt' | An array in 't.txt' would nest more than 256 levels deep");
}

TEST(ValueDepth, WalksAtTheBoundFitAOneMegabyteStack) {
    const std::string arrays = nested(kMaxDepth - 1);
    // One repeat opens an object and an array, so 127 repeats give 254 levels. Both texts stay
    // under the bound to leave room for the {"d": ...} object put around them below.
    const std::string objects = nested((kMaxDepth - 1) / 2, "{\"k\": [", "]}", "-1");
    temra::test_stack::on_stack(temra::test_stack::kOneMegabyte, [&] {
        for (const std::string& text : {arrays, objects}) {
            auto r = parse_json(text);
            ASSERT_TRUE(r) << r.error.message;
            Json copy = *r.value;
            EXPECT_TRUE(temra::value::json_equal(copy, *r.value));
            temra::value::canonicalize(copy);
            // Compact output differs from the source only by the blanks after the colons: each
            // object has a single key, so sorting cannot change anything else.
            EXPECT_EQ(temra::value::to_json(copy).size(), text.size() - std::count(text.begin(), text.end(), ' '));
            EXPECT_FALSE(temra::value::to_json_pretty(copy).empty());
            EXPECT_FALSE(temra::value::debug_text(copy).empty());
            EXPECT_FALSE(temra::value::output_text(copy).empty());
            EXPECT_EQ(temra::render_test::render_one("{{ d | length }}{{ d == d }}", "{\"d\": " + text + "}", "t.txt"),
                      "1true");
        }
    });
}

}  // namespace
