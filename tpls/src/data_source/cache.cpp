/*
 * Keeps the cache as snapshots: with() leaves its own map alone and returns a changed copy, which
 * shares the unchanged entries through their pointers.
 */
#include "tpls/src/data_source/cache.hpp"

#include <algorithm>

namespace tpls {

utils::Slot<DataSourceCacheMap> DATA_SOURCE_CACHE;

std::shared_ptr<const DataSourceCacheEntry> DataSourceCacheMap::fresh(std::uint64_t key, std::int64_t now) const {
    auto it = entries.find(key);
    // An entry whose expires_at equals `now` has already expired.
    if (it == entries.end() || it->second->expires_at <= now) return nullptr;
    return it->second;
}

DataSourceCacheMap DataSourceCacheMap::with(std::uint64_t key, std::int64_t expires_at, std::string text) const {
    DataSourceCacheMap next = *this;
    // Checked first, so the eviction loop below can always make enough room by emptying the map.
    if (text.size() > kMaxBytes) return next;
    // The replaced text leaves the byte count before eviction, so it cannot push out other
    // entries.
    if (auto old = next.entries.find(key); old != next.entries.end()) {
        next.bytes -= old->second->text.size();
        next.entries.erase(old);
    }
    while (!next.entries.empty() &&
           (next.entries.size() + 1 > kMaxEntries || next.bytes + text.size() > kMaxBytes)) {
        auto oldest = std::min_element(next.entries.begin(), next.entries.end(), [](const auto& a, const auto& b) {
            return a.second->inserted < b.second->inserted;
        });
        next.bytes -= oldest->second->text.size();
        next.entries.erase(oldest);
    }
    next.bytes += text.size();
    auto entry = std::make_shared<const DataSourceCacheEntry>(
        DataSourceCacheEntry{expires_at, std::move(text), next.next_insert++});
    next.entries.emplace(key, std::move(entry));
    return next;
}

}  // namespace tpls
