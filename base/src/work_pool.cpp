#include "base/src/work_pool.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/src/spin_wait.hpp"

namespace utils {

namespace {

// A worker's word. The worker itself sets busy, spinning and sleeping; `handed` and
// `stop` are set by a poster that has taken the worker off the idle stack (under the
// pool's lock) or by the pool's end.
enum : std::uint32_t {
    kBusy = 0,      // running a job or looking for one
    kSpinning = 1,  // idle, watching the word
    kSleeping = 2,  // idle, asleep on the word
    kHanded = 3,    // a job waits in `handed`
    kStop = 4,
};

void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Moves `word` to `to` and wakes its worker when it sleeps.
void signal(std::atomic<std::uint32_t>& word, std::uint32_t to) {
    if (word.exchange(to, std::memory_order_acq_rel) == kSleeping) futex_wake(word);
}

}  // namespace

WorkPool::WorkPool(unsigned threads, std::chrono::nanoseconds spin) : spin_(spin) {
    if (threads == 0) threads = 1;
    for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
    idle_.reserve(threads);
    try {
        for (auto& w : workers_) threads_.emplace_back([this, w = w.get()] { run(*w); });
    } catch (...) {
        stop();
        throw;
    }
}

WorkPool::~WorkPool() { stop(); }

void WorkPool::stop() noexcept {
    std::vector<Worker*> idle;
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        idle.swap(idle_);
        dropped.swap(waiting_);
    }
    for (Worker* w : idle) signal(w->state, kStop);
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkPool::post(Job job) {
    Worker* w = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (idle_.empty()) {
            waiting_.push_back(std::move(job));
            return;
        }
        w = idle_.back();
        idle_.pop_back();
    }
    // Off the idle stack, the worker is this thread's until its word says `handed`.
    w->handed = std::move(job);
    signal(w->state, kHanded);
}

std::size_t WorkPool::idle() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

void WorkPool::run(Worker& self) {
    bool just_worked = false;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return;
            if (!waiting_.empty()) {
                job = std::move(waiting_.front());
                waiting_.pop_front();
            } else {
                self.state.store(kSpinning, std::memory_order_relaxed);
                idle_.push_back(&self);
            }
        }
        if (!job) {
            if (!wait_for_job(self, just_worked)) return;
            job = std::move(self.handed);
            self.handed = nullptr;
            self.state.store(kBusy, std::memory_order_relaxed);
        }
        job();
        just_worked = true;
    }
}

bool WorkPool::wait_for_job(Worker& self, bool spin) {
    std::uint32_t s = self.state.load(std::memory_order_acquire);
    if (spin && s == kSpinning && spin_.count() > 0) {
        SpinWait wait(spin_);
        while (s == kSpinning && wait.again()) s = self.state.load(std::memory_order_acquire);
    }
    if (s == kSpinning &&
        self.state.compare_exchange_strong(s, kSleeping, std::memory_order_acq_rel, std::memory_order_acquire))
        s = kSleeping;
    while (s == kSleeping) {
        futex_wait(self.state, kSleeping);
        s = self.state.load(std::memory_order_acquire);
    }
    return s == kHanded;
}

}  // namespace utils
