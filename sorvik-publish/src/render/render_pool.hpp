#pragma once
// Page renders run on a pool of their own threads. A render may take long (up to the
// template engine's deadline) or fail to allocate; either way it holds one of these
// threads and never one that accepts connections or answers the state routes and static
// files, so those keep answering while every render thread is busy. A page goes to the
// render thread that finished one last (see utils::WorkPool).
#include <functional>

#include "base/src/work_pool.hpp"
#include "sorvik-publish/src/http/response.hpp"

namespace render {

class RenderPool {
public:
    // `threads` 0: one per CPU the process may run on, at least 2.
    explicit RenderPool(unsigned threads = 0);
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    // Runs `make` on the pool and answers with what it makes, deferred until then. An
    // exception that escapes `make` (a failed allocation outside the render) answers 500
    // with an ERROR line; the pool goes on.
    http::Response answer_later(std::function<http::Response()> make);

private:
    utils::WorkPool pool_;
};

}  // namespace render
