#pragma once
// A process-wide slot: an optional shared immutable value, replaced whole by an atomic
// pointer swap and read as a snapshot without locks.
//
// Reads are the hot path (several per request on every worker), stores are rare (a
// reload). The shared pointer's own atomic load takes a lock bit that every reader
// contends for, so each thread keeps the snapshot it read last together with the slot's
// generation, and a read that finds the generation unchanged answers from that copy
// with one atomic load. A store publishes the value first, then a new generation.
// The cost: a thread keeps the previous value of a slot alive until its next read of
// that slot (or until a few other slots push it out of the thread's small cache).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace utils {

namespace slot_detail {

// Generations are numbered process-wide, so a slot made later at the address of a
// destroyed one never matches what a thread kept of the old one.
inline std::atomic<std::uint64_t> next_generation{1};

struct Kept {
    const void* slot = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<const void> value;
};

struct ThreadCache {
    static constexpr std::size_t kSize = 16;
    std::array<Kept, kSize> kept;
    std::size_t next_victim = 0;

    Kept& entry_for(const void* slot) {
        for (Kept& k : kept)
            if (k.slot == slot) return k;
        Kept& k = kept[next_victim];
        next_victim = (next_victim + 1) % kSize;
        return k;
    }
};

inline ThreadCache& thread_cache() {
    thread_local ThreadCache cache;
    return cache;
}

}  // namespace slot_detail

template <class T>
class Slot {
public:
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // A snapshot of the current value (empty when nothing was stored yet).
    std::shared_ptr<const T> load() const {
        const std::uint64_t g = generation_.load(std::memory_order_acquire);
        slot_detail::Kept& k = slot_detail::thread_cache().entry_for(this);
        if (k.slot == this && k.generation == g) return std::static_pointer_cast<const T>(k.value);
        // Read after the generation: the value is at least as new as the one stored with
        // it, so a store racing with this read only makes the next read miss. What the
        // entry held is released last, when the entry no longer matters to this call.
        std::shared_ptr<const void> previous = std::move(k.value);
        k.value = ptr_.load(std::memory_order_acquire);
        k.slot = this;
        k.generation = g;
        std::shared_ptr<const T> out = std::static_pointer_cast<const T>(k.value);
        return out;
    }
    void store(std::shared_ptr<const T> value) {
        std::lock_guard lock(store_mutex_);
        ptr_.store(std::move(value), std::memory_order_release);
        generation_.store(slot_detail::next_generation.fetch_add(1, std::memory_order_relaxed),
                          std::memory_order_release);
    }
    void store(T value) { store(std::make_shared<const T>(std::move(value))); }
    void reset() { store(std::shared_ptr<const T>{}); }

private:
    std::atomic<std::shared_ptr<const T>> ptr_;
    std::atomic<std::uint64_t> generation_{slot_detail::next_generation.fetch_add(1, std::memory_order_relaxed)};
    std::mutex store_mutex_;
};

}  // namespace utils
