// The work pool runs every job once, hands a job to the thread that went idle last, and
// stops cleanly with jobs still waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "base/src/work_pool.hpp"

namespace {

using namespace std::chrono_literals;

// Waits until `n` threads of `pool` are idle; false after a generous time.
bool wait_idle(utils::WorkPool& pool, std::size_t n) {
    for (int i = 0; i < 30000; ++i) {
        if (pool.idle() == n) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

struct Shape {
    const char* name;
    unsigned threads;
    std::chrono::microseconds spin;
};

class WorkPoolShapes : public ::testing::TestWithParam<Shape> {};

// Many posters at once, the threads sleeping, spinning or all busy: each job runs once.
TEST_P(WorkPoolShapes, EveryJobRunsOnce) {
    const Shape shape = GetParam();
    constexpr int kPosters = 4, kJobs = 5000;
    std::vector<std::atomic<int>> runs(kPosters * kJobs);
    std::atomic<int> done{0};
    std::promise<void> all;
    {
        utils::WorkPool pool(shape.threads, shape.spin);
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&, p] {
                for (int j = 0; j < kJobs; ++j) {
                    pool.post([&, k = p * kJobs + j] {
                        runs[k].fetch_add(1);
                        if (done.fetch_add(1) + 1 == kPosters * kJobs) all.set_value();
                    });
                    if (j % 97 == 0) std::this_thread::sleep_for(50us);  // let threads go idle now and then
                }
            });
        for (auto& t : posters) t.join();
        ASSERT_EQ(all.get_future().wait_for(60s), std::future_status::ready);
    }
    for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << "job " << k;
}

// One job at a time: the thread that just finished takes the next one, whether it still
// spins or has gone to sleep.
TEST_P(WorkPoolShapes, OneJobAtATimeStaysOnOneThread) {
    const Shape shape = GetParam();
    utils::WorkPool pool(shape.threads, shape.spin);
    ASSERT_TRUE(wait_idle(pool, shape.threads));
    std::set<std::thread::id> ran_on;
    for (int i = 0; i < 50; ++i) {
        std::promise<std::thread::id> ran;
        pool.post([&] { ran.set_value(std::this_thread::get_id()); });
        auto id = ran.get_future();
        ASSERT_EQ(id.wait_for(30s), std::future_status::ready);
        ran_on.insert(id.get());
        ASSERT_TRUE(wait_idle(pool, shape.threads));
        if (i % 10 == 9) std::this_thread::sleep_for(2ms);  // past any spin: asleep
    }
    EXPECT_EQ(ran_on.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(, WorkPoolShapes,
                         ::testing::Values(Shape{"OneThreadNoSpin", 1, 0us}, Shape{"FourThreadsNoSpin", 4, 0us},
                                           Shape{"FourThreadsSpin", 4, 50us}, Shape{"TwoThreadsLongSpin", 2, 5000us}),
                         [](const auto& info) { return std::string(info.param.name); });

// Jobs wait in order of arrival while every thread is busy.
TEST(WorkPool, WaitingJobsRunInOrder) {
    utils::WorkPool pool(1, 0us);
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::vector<int> order;
    std::promise<void> last;
    pool.post([started] { started.wait(); });
    for (int i = 0; i < 20; ++i) pool.post([&order, i] { order.push_back(i); });
    pool.post([&] { last.set_value(); });
    go.set_value();
    ASSERT_EQ(last.get_future().wait_for(30s), std::future_status::ready);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

// Ending the pool lets the running job finish and frees every job, run or not.
TEST(WorkPool, EndsWithJobsWaiting) {
    auto token = std::make_shared<int>(0);
    std::atomic<bool> finished{false};
    std::promise<void> running;
    {
        utils::WorkPool pool(1, 0us);
        pool.post([&] {
            running.set_value();
            std::this_thread::sleep_for(20ms);
            finished = true;
        });
        for (int i = 0; i < 3; ++i) pool.post([token] {});
        running.get_future().wait();
    }
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
