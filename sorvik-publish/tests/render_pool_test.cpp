// A page made on the render pool fails alone: an exception out of the render answers
// 500, and one out of handing the answer over leaves the pool running.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <new>

#include "sorvik-publish/src/http/later.hpp"
#include "sorvik-publish/src/render/render_pool.hpp"

namespace {

using namespace std::chrono_literals;

// Asks the pool for an answer made once `go` is set, and hands it to `deliver`.
void answer(render::RenderPool& pool, std::shared_future<void> go, std::function<http::Response()> make,
            std::function<void(http::Response)> deliver) {
    auto res = pool.answer_later([go, make = std::move(make)] {
        go.wait();
        return make();
    });
    ASSERT_TRUE(res.is_deferred());
    res.take_later()->when_ready(std::move(deliver));
}

TEST(RenderPool, FailuresOfOneAnswerLeaveThePoolAnswering) {
    render::RenderPool pool(1);
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::promise<unsigned> short_of_memory, after;
    // The render runs out of memory: 500.
    answer(pool, started, []() -> http::Response { throw std::bad_alloc(); },
           [&](http::Response r) { short_of_memory.set_value(unsigned(r.status())); });
    // Handing the answer to its connection runs out of memory: that answer is gone...
    answer(pool, started, [] { return http::Response::text(http::Status::ok, "lost"); },
           [](http::Response) { throw std::bad_alloc(); });
    // ...and the same single pool thread still makes the next one.
    answer(pool, started, [] { return http::Response::text(http::Status::ok, "next"); },
           [&](http::Response r) { after.set_value(unsigned(r.status())); });
    go.set_value();
    auto failed = short_of_memory.get_future();
    auto next = after.get_future();
    ASSERT_EQ(failed.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(failed.get(), 500u);
    ASSERT_EQ(next.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(next.get(), 200u);
}

}  // namespace
