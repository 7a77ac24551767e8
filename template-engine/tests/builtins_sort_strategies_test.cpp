// Sort and unique strategies on their own: key refusals leave the strategy unchanged,
// equal keys keep their order, and the non-finite guard of number keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "template-engine/src/builtins/sort_unique.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;
using namespace temra::builtins;

TEST(BuiltinSortStrategies, RefusedKeyAddsNothingAndEqualKeysKeepOrder) {
    // The sample key only selects the number strategy; it is not added as an entry, and the final
    // list holds just the pairs added below.
    auto strategy = get_sort_strategy_for_type(Json(1));
    ASSERT_TRUE(strategy);
    auto& s = **strategy;
    ASSERT_TRUE(s.try_add_pair(Json("x"), Json(2)));
    // The first argument is the value to be sorted and the second is its key. A string key is
    // refused by the number strategy, and `y` must then be missing from the sorted result.
    auto refused = s.try_add_pair(Json("y"), Json("2"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), R"(expected number got "2")");
    ASSERT_TRUE(s.try_add_pair(Json("z"), json("-0.0")));
    ASSERT_TRUE(s.try_add_pair(Json("w"), json("0")));
    // 2^53 + 1 converts to the same float as 2^53.
    ASSERT_TRUE(s.try_add_pair(Json("big1"), json("9007199254740993")));
    // Because both keys become 2^53 as floats, they tie and `big1` stays first, as it was added
    // first. An exact integer comparison would put `big2` ahead.
    ASSERT_TRUE(s.try_add_pair(Json("big2"), json("9007199254740992")));
    EXPECT_EQ(temra::value::to_json(Json(s.sort())), R"(["z","w","x","big1","big2"])");
}

TEST(BuiltinSortStrategies, NonFiniteNumbersCannotBeSorted) {
    // The value is built from a double because JSON text has no way to write infinity or NaN.
    auto inf = OrderedF64::get_value(Json(std::numeric_limits<double>::infinity()));
    ASSERT_FALSE(inf);
    EXPECT_EQ(inf.error().display(), "inf cannot be sorted");
    auto ninf = OrderedF64::get_value(Json(-std::numeric_limits<double>::infinity()));
    ASSERT_FALSE(ninf);
    EXPECT_EQ(ninf.error().display(), "-inf cannot be sorted");
    // NaN compares false with every number, itself included, so it would break the consistent
    // ordering that a sort relies on.
    auto nan = OrderedF64::get_value(Json(std::nan("")));
    ASSERT_FALSE(nan);
    EXPECT_EQ(nan.error().display(), "NaN cannot be sorted");
}

TEST(BuiltinSortStrategies, UniqueStringsFoldCaseUnlessAsked) {
    // The sample fixes the accepted type and is not itself inserted, which is why the first
    // `Apple` still counts as new. `insert` gives true for a new value, false for a repeat and an
    // error for another type.
    auto folding = get_unique_strategy_for_type(Json("Apple"), false);
    ASSERT_TRUE(folding);
    EXPECT_EQ(outcome((*folding)->insert(Json("Apple"))), "true");
    EXPECT_EQ(outcome((*folding)->insert(Json("apple"))), "false");
    EXPECT_EQ(outcome((*folding)->insert(Json(1))), "error: expected string got 1");

    auto exact = get_unique_strategy_for_type(Json("Apple"), true);
    ASSERT_TRUE(exact);
    EXPECT_EQ(outcome((*exact)->insert(Json("Apple"))), "true");
    EXPECT_EQ(outcome((*exact)->insert(Json("apple"))), "true");
    EXPECT_EQ(outcome((*exact)->insert(Json("Apple"))), "false");
}

// Values must fit a signed 64-bit integer: 2^63 - 1 is accepted and 2^63 is refused. A float is
// refused even when it is whole, as 2.0 is.
TEST(BuiltinSortStrategies, UniqueIntegersRefuseFloatsAndHugeUnsigned) {
    auto strategy = get_unique_strategy_for_type(Json(1), false);
    ASSERT_TRUE(strategy);
    EXPECT_EQ(outcome((*strategy)->insert(json("9223372036854775807"))), "true");
    EXPECT_EQ(outcome((*strategy)->insert(json("9223372036854775808"))),
              "error: expected number got 9223372036854775808");
    EXPECT_EQ(outcome((*strategy)->insert(json("2.0"))), "error: expected number got 2.0");
    EXPECT_EQ(outcome((*strategy)->insert(json("-5"))), "true");
    EXPECT_EQ(outcome((*strategy)->insert(json("-5"))), "false");
}

}  // namespace
