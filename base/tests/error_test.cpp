/*
 * Covers two base utilities: error values that gather context as they travel outwards, and slots
 * that hand out snapshots of a replaceable value. The error tests build chains by hand and through
 * TRY_CTX, then compare the one-line and the nested form. The slot tests check that old snapshots
 * outlive a store, that reads follow stores, and that concurrent readers do not go back in time.
 */
#include <gtest/gtest.h>

#include "base/src/error.hpp"
#include "base/src/slot.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

utils::Result<int> parse_positive(int v) {
    if (v <= 0) return utils::fail("not positive");
    return v;
}

utils::Result<int> doubled(int v) {
    // On failure this returns from the function with the context added in front of the cause; on
    // success it yields the plain int.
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
    // An error without context prints as a bare quoted string, with inner quotes escaped.
    EXPECT_EQ(utils::Error("plain \"cause\"").debug(), R"("plain \"cause\"")");
    utils::Error e("root");
    // The returned value is dropped here, so the test relies on context changing e itself.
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

TEST(SlotTest, ReadsFollowStoresAcrossManySlotsAndReusedAddresses) {
    // More slots than a thread keeps snapshots of, read in turns after each store.
    std::vector<std::unique_ptr<utils::Slot<int>>> slots;
    // Held by pointer, so each slot keeps its address while the vector grows.
    for (int i = 0; i < 40; ++i) slots.push_back(std::make_unique<utils::Slot<int>>());
    for (int round = 0; round < 3; ++round) {
        // Every slot and round gets its own number, such as 205 for slot 5 in round 2, so a stale
        // or mixed-up snapshot shows.
        for (int i = 0; i < 40; ++i) slots[i]->store(round * 100 + i);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(*slots[i]->load(), round * 100 + i) << i;
    }
    slots[5]->reset();
    EXPECT_EQ(slots[5]->load(), nullptr);

    // A slot made where a read one was destroyed starts empty.
    std::optional<utils::Slot<int>> place;
    place.emplace();
    place->store(7);
    EXPECT_EQ(*place->load(), 7);
    place.reset();
    // The optional reuses its storage, so the new slot has the destroyed one's address; a snapshot
    // remembered by address alone would wrongly give 7.
    place.emplace();
    EXPECT_EQ(place->load(), nullptr);
}

TEST(SlotTest, ConcurrentReadersSeeStoresInOrder) {
    utils::Slot<int> slot;
    // Needed before the threads start, as they dereference what load returns without a null check.
    slot.store(0);
    constexpr int kLast = 20000;
    std::atomic<bool> out_of_order{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            int seen = 0;
            while (seen < kLast) {
                int now = *slot.load();
                // Readers may skip values, but a smaller one after a larger one breaks the order.
                if (now < seen) out_of_order = true;
                seen = now;
            }
        });
    for (int i = 1; i <= kLast; ++i) slot.store(i);
    for (auto& r : readers) r.join();
    EXPECT_FALSE(out_of_order.load());
}

}  // namespace
