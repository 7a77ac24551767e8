#pragma once
// An answer made on another thread (a page render on its own pool): the handler returns
// Response::deferred at once, the connection goes on serving other work, and sends the
// answer when the other thread finishes it. Middleware that amends an answer registers
// its change with Response::amend, which a deferred answer applies when it is finished.
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sorvik-publish/src/http/response.hpp"

namespace http {

class Later {
public:
    // Completes the answer, once, from any thread: the amendments run on it, then it goes
    // to the connection (now, or when the connection asks for it).
    void finish(Response res);
    // What the connection does with the finished answer; called once, on the thread that
    // finishes it (or on this one when it is finished already).
    void when_ready(std::move_only_function<void(Response)> deliver);
    // A change to the answer, made when it is finished (now, when it already is).
    void amend(std::function<void(Response&)> change);

private:
    std::mutex mutex_;
    std::optional<Response> ready_;
    std::move_only_function<void(Response)> deliver_;
    std::vector<std::function<void(Response&)>> amendments_;
};

}  // namespace http
