#include "sorvik-publish/src/render/render_pool.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>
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

}  // namespace

RenderPool::RenderPool(unsigned threads) : pool_(pool_size(threads)) {}

RenderPool::~RenderPool() {
    pool_.stop();
    pool_.join();
}

http::Response RenderPool::answer_later(std::function<http::Response()> make) {
    auto later = std::make_shared<http::Later>();
    boost::asio::post(pool_, [later, make = std::move(make)] {
        http::Response res;
        try {
            res = make();
        } catch (const std::bad_alloc&) {
            res = failed_answer("out of memory");
        } catch (const std::exception& e) {
            res = failed_answer(e.what());
        } catch (...) {
            res = failed_answer("unknown exception");
        }
        later->finish(std::move(res));
    });
    return http::Response::deferred(std::move(later));
}

}  // namespace render
