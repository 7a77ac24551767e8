// Threads that watch for work after a job stop watching and sleep: an idle pool or an idle
// runtime uses no CPU.
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <time.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "base/src/runtime.hpp"
#include "base/src/work_pool.hpp"

namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds process_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Runs `work` (which returns once its threads have done something), lets the threads settle,
// then measures the CPU the process uses while nothing happens.
std::chrono::nanoseconds idle_cpu_after(const std::function<void()>& work) {
    work();
    std::this_thread::sleep_for(50ms);  // well past any watching time
    const auto before = process_cpu();
    std::this_thread::sleep_for(300ms);
    return process_cpu() - before;
}

TEST(IdleThreads, UseNoCpuAfterWork) {
    utils::WorkPool pool(4, 100us);
    const auto pool_idle = idle_cpu_after([&] {
        for (int i = 0; i < 20; ++i) {
            std::promise<void> ran;
            pool.post([&] { ran.set_value(); });
            ASSERT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
        }
    });
    EXPECT_LT(pool_idle, 30ms) << "work pool";

    auto rt = utils::Runtime::create(4);
    ASSERT_TRUE(rt) << rt.error().to_string();
    const auto runtime_idle = idle_cpu_after([&] {
        for (std::size_t i = 0; i < (*rt)->connection_contexts(); ++i) {
            std::promise<void> ran;
            boost::asio::post((*rt)->next_connection_context(), [&] { ran.set_value(); });
            ASSERT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
        }
    });
    EXPECT_LT(runtime_idle, 30ms) << "connection contexts";
    (*rt)->shutdown();
}

}  // namespace
