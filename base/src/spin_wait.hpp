#pragma once
// Waiting for another thread by watching rather than sleeping, for a short bounded time.
// A thread woken from sleep costs both sides a system call, and the wake-up itself (an
// interrupt to an idle CPU, a context switch, cold caches) often takes longer than the
// wait; watching for a few tens of microseconds after a piece of work catches the next
// one when work comes in a steady stream. Each turn pauses the CPU briefly and lets any
// other runnable thread on this CPU go first, so a watching thread only uses time that
// nothing else wants.
#include <sched.h>

#include <chrono>

namespace utils {

class SpinWait {
public:
    explicit SpinWait(std::chrono::nanoseconds limit) : until_(std::chrono::steady_clock::now() + limit) {}

    // One turn; false once the time is up.
    bool again() {
        for (int i = 0; i < 16; ++i) relax();
        ::sched_yield();
        return std::chrono::steady_clock::now() < until_;
    }

private:
    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::chrono::steady_clock::time_point until_;
};

}  // namespace utils
