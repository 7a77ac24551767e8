/*
 * Refills a token bucket from the time passed since the last call, so it needs no timer.
 */
#include "sorvik-publish/src/http/h2_limits.hpp"

#include <algorithm>

namespace http::h2 {

bool FrameBudget::take(Clock::time_point now) {
    if (now > last_) {
        double seconds = std::chrono::duration<double>(now - last_).count();
        tokens_ = std::min(double(burst_), tokens_ + seconds * double(rate_));
        last_ = now;
    }
    // Fractions are kept: at 10 a second, 50 ms adds 0.5, which is refused now but counts later.
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

}  // namespace http::h2
