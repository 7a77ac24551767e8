// The pieces of hot reload without the server: the debouncer's window, the watcher on a
// real directory tree (new subdirectories, files replaced by a rename, link cycles) and
// the reload group's busy flag with its rerun after changes seen while busy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "sorvik-publish/src/preview/debouncer.hpp"
#include "sorvik-publish/src/preview/fs_watcher.hpp"
#include "sorvik-publish/src/preview/hot_reload.hpp"
#include "sorvik-publish/src/preview/reload_group.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

using namespace std::chrono_literals;
using preview::WatchEvent;
using preview::WatchKind;
using Clock = preview::Debouncer::Clock;

// Waits up to `limit` for `done`, checking every few milliseconds.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 20s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last check, so a condition that came true during the final sleep still counts.
    return done();
}

// Times are passed in rather than waited for, so the test runs at once. With the 2 s window, /a
// changes at 0 s and 1 s and is due at 3 s, while /b changes at 0.5 s and is due at 2.5 s.
TEST(Debouncer, DeliversAPathOnceItWasQuietForTheWindow) {
    preview::Debouncer d(2s);
    const auto t0 = Clock::now();
    auto ev = [](WatchKind kind, std::string path) { return WatchEvent{kind, std::move(path), {}}; };
    d.add(ev(WatchKind::Create, "/a"), t0);
    d.add(ev(WatchKind::Modify, "/b"), t0 + 500ms);
    d.add(ev(WatchKind::Modify, "/a"), t0 + 1s);  // restarts the window of /a
    EXPECT_EQ(d.next_due(), t0 + 2500ms);
    EXPECT_TRUE(d.take_due(t0 + 2400ms).empty());

    // The due time itself counts as due: nothing came out at 2400 ms, and /b does at exactly 2500
    // ms.
    auto first = d.take_due(t0 + 2500ms);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].path, "/b");
    EXPECT_EQ(d.next_due(), t0 + 3s);

    d.add(ev(WatchKind::Remove, "/c"), t0 + 2600ms);
    // By 10 s both are overdue, /a since 3 s and /c since 4.6 s, so one call returns them
    // together.
    auto second = d.take_due(t0 + 10s);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].path, "/a") << "in the order the paths first changed";
    EXPECT_EQ(second[0].kind, WatchKind::Modify) << "the latest change of the path";
    EXPECT_EQ(second[1].path, "/c");
    EXPECT_EQ(d.next_due(), std::nullopt);
}

// Collects what a watcher delivers.
struct Seen {
    // Guards the fields below, which the watcher's callback fills while the test polls them.
    std::mutex mutex;
    // A set, because one edit may be reported more than once; has() only tells that a path came at
    // least once since the last clear().
    std::set<std::string> paths;
    std::vector<std::string> errors;
    size_t batches = 0;
    void operator()(const preview::WatchBatch& batch) {
        std::lock_guard lock(mutex);
        if (auto* events = std::get_if<std::vector<WatchEvent>>(&batch)) {
            ++batches;
            for (const auto& e : *events) paths.insert(e.path);
        } else {
            for (const auto& e : std::get<std::vector<preview::WatchError>>(batch)) errors.push_back(e.debug());
        }
    }
    bool has(const std::string& path) {
        std::lock_guard lock(mutex);
        return paths.contains(path);
    }
    // Drops the paths but keeps the errors, so a check at the end of a test covers its whole run.
    void clear() {
        std::lock_guard lock(mutex);
        paths.clear();
    }
};

class WatcherTest : public TempWorkspace {
protected:
    std::string at(const std::string& rel) { return (dir_ / rel).string(); }
    void write(const std::string& rel, const std::string& text) { touch(dir_ / rel, text); }
};

TEST_F(WatcherTest, TreesNewDirectoriesAndReplacedFiles) {
    write("tree/a.html", "a");
    write("tree/sub/b.html", "b");
    write("site.yaml", "x: 1");
    write("other.yaml", "x: 1");
    // The callback holds its own reference, so the collector lives as long as the callback may be
    // called.
    auto seen = std::make_shared<Seen>();
    auto watcher = preview::FsWatcher::create(100ms, [seen](const preview::WatchBatch& b) { (*seen)(b); });
    ASSERT_TRUE(watcher) << watcher.error().to_string();
    ASSERT_TRUE((*watcher)->watch(at("tree")));
    ASSERT_TRUE((*watcher)->watch(at("site.yaml")));

    write("tree/sub/b.html", "b2");
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/sub/b.html")); }));

    // A directory made after the start is watched, and so is what is made inside it.
    mkdirs(dir_ / "tree/new/deeper");
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/new")); }));
    // The report of tree/new does not show that deeper is watched yet, so the test leaves some
    // time before writing there.
    std::this_thread::sleep_for(50ms);
    write("tree/new/deeper/c.html", "c");
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/new/deeper/c.html")); }));

    // A watched file replaced by a rename, the way editors save, stays watched; its
    // neighbours are not reported.
    write("site.yaml.tmp", "x: 2");
    // The rename puts a different file under the watched name. A watch bound to the old file would
    // miss the write that follows.
    std::filesystem::rename(dir_ / "site.yaml.tmp", dir_ / "site.yaml");
    EXPECT_TRUE(eventually([&] { return seen->has(at("site.yaml")); }));
    // Without this the next wait for site.yaml would be met by the report of the rename.
    seen->clear();
    write("site.yaml", "x: 3");
    write("other.yaml", "x: 2");
    EXPECT_TRUE(eventually([&] { return seen->has(at("site.yaml")); }));
    // Three times the 100 ms window, so a report of other.yaml, written just after site.yaml,
    // would have had time to arrive.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(seen->has(at("other.yaml")));
    EXPECT_FALSE(seen->has(at("site.yaml.tmp")));

    // Moves and deletions inside the tree are changes too.
    std::filesystem::rename(dir_ / "tree/a.html", dir_ / "tree/moved.html");
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/moved.html")) && seen->has(at("tree/a.html")); }));
    std::filesystem::remove_all(dir_ / "tree/new");
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/new")); }));
    // The errors are read directly here, so the lock is needed. Declared last, it is released
    // before the watcher is destroyed.
    std::lock_guard lock(seen->mutex);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(seen->errors.empty()) << seen->errors.front();
}

TEST_F(WatcherTest, LinkCyclesAndMissingPaths) {
    write("tree/a/x.html", "x");
    // tree/a/up leads back to tree, which makes a cycle, and tree/again gives tree/a a second
    // name.
    std::filesystem::create_directory_symlink(dir_ / "tree", dir_ / "tree/a/up");
    std::filesystem::create_directory_symlink(dir_ / "tree/a", dir_ / "tree/again");
    auto seen = std::make_shared<Seen>();
    auto watcher = preview::FsWatcher::create(100ms, [seen](const preview::WatchBatch& b) { (*seen)(b); });
    ASSERT_TRUE(watcher);
    ASSERT_TRUE((*watcher)->watch(at("tree"))) << "the cycle through tree/a/up ends";
    write("tree/a/x.html", "x2");
    // The change must be reported under tree/a; a further report through tree/again would not fail
    // the test.
    EXPECT_TRUE(eventually([&] { return seen->has(at("tree/a/x.html")); }));

    auto missing = (*watcher)->watch(at("nothing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "No such file or directory about " + at("nothing"));
}

// A reload group on a small runtime, with a load the test can hold while it runs.
class GroupTest : public ::testing::Test {
protected:
    // Two threads, so that a held load blocks one of them and the other can still run the group's
    // handlers.
    void SetUp() override {
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    // The order matters: a load still held would block its thread and join() would never return,
    // so release() comes first. The threads are joined before the members they use are destroyed.
    void TearDown() override {
        release();
        guard_.reset();
        io_.stop();
        for (auto& t : threads_) t.join();
    }
    std::shared_ptr<preview::ReloadGroup> group(std::chrono::milliseconds busy) {
        auto g = std::make_shared<preview::ReloadGroup>(
            io_,
            [this] {
                std::unique_lock lock(mutex_);
                // Counted on entry, before the wait, so loads() reaching 1 also tells that a held
                // load has begun. The wait gives up the mutex, which lets loads() and release()
                // take it meanwhile.
                ++loads_;
                cv_.notify_all();
                cv_.wait(lock, [this] { return !hold_; });
            },
            busy);
        g->start();
        return g;
    }
    // A batch of n changes with distinct paths: change(3) holds /p0, /p1 and /p2.
    static preview::WatchBatch change(int n = 1) {
        std::vector<WatchEvent> events;
        for (int i = 0; i < n; ++i) events.push_back({WatchKind::Modify, "/p" + std::to_string(i), {}});
        return events;
    }
    int loads() {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    // Call it before the batch whose load should block; a load that has already passed its wait is
    // not stopped.
    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        cv_.notify_all();
    }

    boost::asio::io_context io_;
    // Keeps run() from returning while no work is queued, as is the case when SetUp starts the
    // threads.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{io_.get_executor()};
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int loads_ = 0;
    bool hold_ = false;
};

TEST_F(GroupTest, OneBatchOneLoadAndErrorsLoadNothing) {
    auto g = group(200ms);
    g->on_batch(std::vector<preview::WatchError>{{"boom", std::nullopt}});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loads(), 0);
    g->on_batch(change(5));
    EXPECT_TRUE(eventually([&] { return loads() == 1; }));
    // Three times the busy period, enough for a wrongly scheduled second load to show up.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(loads(), 1);
}

TEST_F(GroupTest, ChangesSeenWhileBusyLoadOnceMoreAfterwards) {
    auto g = group(1s);
    hold();
    g->on_batch(change());
    ASSERT_TRUE(eventually([&] { return loads() == 1; }));
    // While the load runs, and in the busy period after it, changes only mark the group.
    g->on_batch(change());
    g->on_batch(change(3));
    release();
    // Well inside the 1 s busy period, so the next batch arrives after the load has ended but
    // before the group is idle.
    std::this_thread::sleep_for(100ms);
    g->on_batch(change());
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(eventually([&] { return loads() == 2; })) << "one more load however many came";
    // Outlasts the busy period after the second load, which shows that the rerun does not cause
    // another and leaves the group idle.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(loads(), 2);
    // Idle again: the next change loads.
    g->on_batch(change());
    EXPECT_TRUE(eventually([&] { return loads() == 3; }));
}

TEST(HotReload, WithWatchingOffTheLoadRunsOnceAndNothingIsWatched) {
    int loads = 0;
    // No io_context is needed when watching is off. The result is a success that holds a null
    // handle, hence the two separate checks below.
    auto handle = preview::hot_reload(nullptr, {"/nowhere"}, false, [&] { ++loads; });
    ASSERT_TRUE(handle);
    EXPECT_EQ(*handle, nullptr);
    EXPECT_EQ(loads, 1);
}

TEST(HotReload, APathThatCannotBeWatchedIsTheError) {
    boost::asio::io_context io;
    int loads = 0;
    auto handle = preview::hot_reload(&io, {"/nowhere/at/all"}, true, [&] { ++loads; });
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().to_string(), "No such file or directory about /nowhere/at/all");
    // The load ran although the call failed, and it ran inside the call, since nothing runs this
    // io_context.
    EXPECT_EQ(loads, 1);
}

}  // namespace
