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

}  // namespace utils
