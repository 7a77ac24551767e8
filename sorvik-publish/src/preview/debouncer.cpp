/*
 * Keeps one pending event per path and releases it once no newer event for that path has come for
 * the whole window. The class reads no clock and takes no lock; both are the caller's part.
 */
#include "sorvik-publish/src/preview/debouncer.hpp"

#include <algorithm>

namespace preview {

void Debouncer::add(WatchEvent event, Clock::time_point now) {
    auto found = held_.find(event.path);
    if (found == held_.end()) {
        // The key is copied first, because the event holding the path is moved in the same call.
        std::string path = event.path;
        held_.emplace(std::move(path), Held{std::move(event), now, next_order_++});
        return;
    }
    // The order number stays and only the deadline moves: with a 2 s window, changes at 0 s and
    // 1.5 s fall due at 3.5 s.
    found->second.event = std::move(event);
    found->second.last = now;
}

std::vector<WatchEvent> Debouncer::take_due(Clock::time_point now) {
    std::vector<Held> due;
    for (auto it = held_.begin(); it != held_.end();) {
        if (now - it->second.last >= window_) {
            due.push_back(std::move(it->second));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Held& a, const Held& b) { return a.order < b.order; });
    std::vector<WatchEvent> out;
    out.reserve(due.size());
    for (Held& h : due) out.push_back(std::move(h.event));
    return out;
}

std::optional<Debouncer::Clock::time_point> Debouncer::next_due() const {
    std::optional<Clock::time_point> next;
    for (const auto& [path, held] : held_)
        if (!next || held.last + window_ < *next) next = held.last + window_;
    return next;
}

}  // namespace preview
