#pragma once
// The process-wide cache of remote data-source bodies: a map from the call's key to the
// fetched text and its expiry, replaced whole on every insert (copy on write) and read
// as a snapshot without locks. It is bounded: past kMaxEntries entries or kMaxBytes of
// text, the oldest insertions are evicted first.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/src/slot.hpp"

namespace tpls {

struct DataSourceCacheEntry {
    // Whole Unix seconds; the entry serves calls whose now is below it.
    std::int64_t expires_at = 0;
    std::string text;
    std::uint64_t inserted = 0;  // insertion order, for eviction
};

struct DataSourceCacheMap {
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::uint64_t kMaxBytes = 64ull * 1024 * 1024;

    std::unordered_map<std::uint64_t, std::shared_ptr<const DataSourceCacheEntry>> entries;
    std::uint64_t bytes = 0;
    std::uint64_t next_insert = 0;

    // The entry for `key` whose expiry is later than `now`, or null.
    std::shared_ptr<const DataSourceCacheEntry> fresh(std::uint64_t key, std::int64_t now) const;
    // A copy with `key` set to the entry, the oldest entries evicted to fit the bounds.
    // A text larger than kMaxBytes alone is not stored.
    DataSourceCacheMap with(std::uint64_t key, std::int64_t expires_at, std::string text) const;
};

extern utils::Slot<DataSourceCacheMap> DATA_SOURCE_CACHE;

}  // namespace tpls
