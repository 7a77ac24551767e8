#include <gtest/gtest.h>

#include "base/src/error.hpp"
#include "base/src/slot.hpp"

namespace {

utils::Result<int> parse_positive(int v) {
    if (v <= 0) return utils::fail("not positive");
    return v;
}

utils::Result<int> doubled(int v) {
    int x = TRY_CTX(parse_positive(v), "double failed");
    return 2 * x;
}

TEST(ErrorChain, DisplaysOutermostFirst) {
    auto e = utils::Error("No such file or directory").context("read file failed").context("load posts failed");
    EXPECT_EQ(e.to_string(), "load posts failed: read file failed: No such file or directory");
    EXPECT_EQ(e.message(), "load posts failed");
    EXPECT_EQ(e.root_cause(), "No such file or directory");
}

TEST(ErrorChain, TryPropagatesWithContext) {
    EXPECT_EQ(*doubled(4), 8);
    auto r = doubled(-1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "double failed: not positive");
}

TEST(ErrorChain, DebugFormNestsEachLayer) {
    EXPECT_EQ(utils::Error("plain \"cause\"").debug(), R"("plain \"cause\"")");
    utils::Error e("root");
    e.context("inner").context("outer");
    EXPECT_EQ(e.debug(),
              "Error {\n"
              "    context: \"outer\",\n"
              "    source: Error {\n"
              "        context: \"inner\",\n"
              "        source: \"root\",\n"
              "    },\n"
              "}");
}

TEST(SlotTest, SnapshotSurvivesReplacement) {
    utils::Slot<std::string> slot;
    EXPECT_EQ(slot.load(), nullptr);
    slot.store(std::string("one"));
    auto snap = slot.load();
    slot.store(std::string("two"));
    EXPECT_EQ(*snap, "one");
    EXPECT_EQ(*slot.load(), "two");
}

}  // namespace
