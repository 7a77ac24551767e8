#include "sorvik-publish/src/render/render_pool.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "base/src/log.hpp"
#include "base/src/runtime.hpp"
#include "sorvik-publish/src/http/later.hpp"

namespace render {

namespace {

constexpr const char* kTarget = "sorvik_publish::render";

unsigned pool_size(unsigned threads) {
    return threads ? threads : std::max(2u, utils::usable_cpus());
}

http::Response failed_answer(const char* what) {
    LOG_ERROR(kTarget, "page answer failed: {}", what);
    return http::Response::text(http::Status::internal_server_error, "Internal Server Error");
}

http::Response made(const std::function<http::Response()>& make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return failed_answer("out of memory");
    } catch (const std::exception& e) {
        return failed_answer(e.what());
    } catch (...) {
        return failed_answer("unknown exception");
    }
}

void lost_answer() noexcept {
    try {
        LOG_ERROR(kTarget, "page answer lost: out of memory while it was sent");
    } catch (...) {
    }
}

// How long a render thread that finished a page watches for the next one before it
// sleeps: at one client waiting for each answer, the next page comes within this time.
constexpr auto kWatchAfterRender = std::chrono::microseconds(100);

}  // namespace

RenderPool::RenderPool(unsigned threads) : pool_(pool_size(threads), kWatchAfterRender) {}

RenderPool::~RenderPool() = default;

namespace {

// The answer and what makes it, in one allocation.
struct PageJob final : http::Later {
    explicit PageJob(std::function<http::Response()> m) : make(std::move(m)) {}
    std::function<http::Response()> make;
};

}  // namespace

http::Response RenderPool::answer_later(std::function<http::Response()> make) {
    auto job = std::make_shared<PageJob>(std::move(make));
    pool_.post([job] {
        try {
            job->finish(made(job->make));
        } catch (...) {
            // Memory ran out again while the 500 was made or the answer handed to its
            // connection. An exception leaving a pool thread would end the process.
            lost_answer();
        }
    });
    return http::Response::deferred(std::move(job));
}

}  // namespace render
