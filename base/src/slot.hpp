#pragma once
// A process-wide slot: an optional shared immutable value, replaced whole by an atomic
// pointer swap and read as a snapshot without locks.
#include <atomic>
#include <memory>

namespace utils {

template <class T>
class Slot {
public:
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // A snapshot of the current value (empty when nothing was stored yet).
    std::shared_ptr<const T> load() const { return ptr_.load(std::memory_order_acquire); }
    void store(std::shared_ptr<const T> value) { ptr_.store(std::move(value), std::memory_order_release); }
    void store(T value) { store(std::make_shared<const T>(std::move(value))); }
    void reset() { store(std::shared_ptr<const T>{}); }

private:
    std::atomic<std::shared_ptr<const T>> ptr_;
};

}  // namespace utils
