/*
 * Ends the process in two ways: a status exit after flushing log and streams, or a stderr line and
 * abort.
 */
#include "base/src/process.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/src/log.hpp"

namespace utils {

void exit_now(int code) {
    log::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void defect(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace utils
