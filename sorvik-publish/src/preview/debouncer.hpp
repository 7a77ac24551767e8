#pragma once
// Holds back a path's changes until the path has been quiet for the window, so one
// save (which writes, truncates and renames in several steps) is delivered once.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sorvik-publish/src/preview/watch_event.hpp"

namespace preview {

class Debouncer {
public:
    using Clock = std::chrono::steady_clock;

    explicit Debouncer(Clock::duration window) : window_(window) {}

    // A change of the event's path; a later change of the same path replaces it and
    // starts the window again.
    void add(WatchEvent event, Clock::time_point now);
    // The changes whose path has been quiet for the window, in the order their paths
    // first changed; they are forgotten here.
    std::vector<WatchEvent> take_due(Clock::time_point now);
    // When the next held change falls due; nothing when none is held.
    std::optional<Clock::time_point> next_due() const;

private:
    struct Held {
        WatchEvent event;
        Clock::time_point last;
        std::uint64_t order;
    };
    Clock::duration window_;
    std::unordered_map<std::string, Held> held_;
    std::uint64_t next_order_ = 0;
};

}  // namespace preview
