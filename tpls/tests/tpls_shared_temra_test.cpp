/*
 * Exercises SharedTemra, which publishes one template set for many readers and lets an overlay set
 * be merged into it, and SetupConf, which publishes settings the same way. init installs a set,
 * overwrite stores an overlay and merges it, maybe_extend merges again with an optional
 * preference, and try_temra hands out the current set. Changes replace the published object rather
 * than edit it, so a reader's snapshot stays usable after a swap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "template-engine/src/temra.hpp"
#include "tpls/src/register_fn.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/shared_temra.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

using tpls::SharedTemra;

temra::Temra set_with(const char* name, const char* source) {
    temra::Temra set = temra::Temra::default_();
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a set.
    EXPECT_TRUE(set.add_raw_template(name, source));
    return set;
}

// The filter ignores its input and arguments and returns its mark, so the rendered text tells
// which of two filters with the same name ran.
temra::FilterPtr marker_filter(std::string mark) {
    return temra::make_filter([mark](const temra::Json&, const temra::Args&) -> temra::Result<temra::Json> {
        return temra::Json(mark);
    });
}

TEST(SharedTemraTest, EmptyUntilInit) {
    SharedTemra shared = SharedTemra::new_();
    auto none = shared.try_temra();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(), "templates not initialize");
    // An overlay before any init is kept, nothing is published.
    EXPECT_TRUE(shared.overwrite(temra::Temra::default_()));
    EXPECT_FALSE(shared.try_temra());
    shared.init(set_with("a.html", "A"));
    ASSERT_TRUE(shared.try_temra());
    // The stored overlay applies on the next merge.
    EXPECT_TRUE(shared.maybe_extend(std::nullopt));
    EXPECT_TRUE(shared.try_temra().value()->contains_template("a.html"));
}

TEST(SharedTemraTest, SnapshotOutlivesASwap) {
    SharedTemra shared;
    shared.init(set_with("a.html", "old"));
    // This copy of the pointer keeps the old set alive after the second init, which is why it can
    // still render "old".
    auto before = shared.try_temra().value();
    shared.init(set_with("a.html", "new"));
    EXPECT_EQ(before->render("a.html", temra::Context()).value(), "old");
    EXPECT_EQ(shared.try_temra().value()->render("a.html", temra::Context()).value(), "new");
}

TEST(SharedTemraTest, OverlayNamesWinAndLoadedNamesStay) {
    // register_fn adds the asset functions to the loaded set. The overlay below registers nothing
    // but date, so the merge has to carry those functions and the page over from here.
    temra::Temra loaded =
        tpls::register_fn(set_with("page.html", "{{ 'x' | date }}"), tpls::SharedContext{}, nullptr).value();
    SharedTemra shared;
    shared.init(std::move(loaded));

    temra::Temra overlay = temra::Temra::default_();
    overlay.register_filter("date", marker_filter("site date"));
    ASSERT_TRUE(shared.overwrite(std::move(overlay)));

    auto merged = shared.try_temra().value();
    EXPECT_EQ(merged->render("page.html", temra::Context()).value(), "site date");
    for (const char* name : {"assets", "assets_prefix", "imgsrc"}) EXPECT_NE(merged->get_function(name), nullptr);
    EXPECT_TRUE(merged->contains_template("page.html"));
}

TEST(SharedTemraTest, FirstPreferenceStays) {
    SharedTemra shared;
    temra::Temra current = set_with("page.html", "{{ 'x' | mark }}");
    current.register_filter("mark", marker_filter("current"));
    shared.init(std::move(current));
    // False puts the current set's names first. The call succeeds with no overlay stored yet, and
    // the preference it records outlasts the later overwrite.
    ASSERT_TRUE(shared.maybe_extend(false));
    temra::Temra overlay = temra::Temra::default_();
    overlay.register_filter("mark", marker_filter("overlay"));
    // overwrite asks for overlay-first, but the first preference (false) stays.
    ASSERT_TRUE(shared.overwrite(std::move(overlay)));
    // Both sets define mark, so the output names the winner.
    EXPECT_EQ(shared.try_temra().value()->render("page.html", temra::Context()).value(), "current");
}

TEST(SharedTemraTest, FailedMergeKeepsTheCurrentSet) {
    SharedTemra shared;
    shared.init(set_with("a.html", "A"));
    auto before = shared.try_temra().value();
    temra::Temra overlay = temra::Temra::default_();
    // The template stays in the overlay although its parent is missing, so the merge
    // cannot link it.
    EXPECT_FALSE(overlay.add_raw_template("child.html", R"({% extends "nope.html" %})"));
    // This is a precondition: had the failed add dropped the template, the merge would have
    // nothing to fail on.
    ASSERT_TRUE(overlay.contains_template("child.html"));
    auto merged = shared.overwrite(std::move(overlay));
    ASSERT_FALSE(merged);
    // Comparing the pointers shows that the very same set is still published, not an equal copy.
    EXPECT_EQ(shared.try_temra().value(), before);
}

TEST(SharedTemraTest, ReadersDuringSwapsSeeWholeSets) {
    SharedTemra shared;
    shared.init(set_with("a.html", "0"));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            // Each round takes a fresh snapshot, so the readers keep crossing the 199 swaps made
            // by the main thread. Failures are counted in an atomic and checked once after the
            // join.
            while (!stop) {
                auto set = shared.try_temra();
                if (!set || !(*set)->render("a.html", temra::Context())) ++bad;
            }
        });
    }
    for (int i = 1; i < 200; ++i) shared.init(set_with("a.html", "n"));
    // The flag must be set before the joins, or the readers would loop forever. The joins in turn
    // must finish before the locals that the lambdas capture by reference go away.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

// This test has no fixture class, so it clears the process-wide settings itself: first to start
// from nothing, and at the end so that "/q/" does not reach other tests.
TEST(SetupConfTest, SharedIsEmptyUntilRegistered) {
    tpls::setup::SHARED_SETTINGS.reset();
    EXPECT_EQ(tpls::setup::SetupConf::shared(), nullptr);
    tpls::setup::SetupConf::register_({"/p/", nullptr, std::nullopt, "/js"});
    auto first = tpls::setup::SetupConf::shared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cdn_prefix, "/p/");
    tpls::setup::SetupConf::register_({"/q/", nullptr, std::nullopt, std::nullopt});
    EXPECT_EQ(first->cdn_prefix, "/p/") << "a snapshot stays valid";
    EXPECT_EQ(tpls::setup::SetupConf::shared()->cdn_prefix, "/q/");
    tpls::setup::SHARED_SETTINGS.reset();
}

}  // namespace
