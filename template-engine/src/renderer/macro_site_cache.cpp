/*
 * Remembers macro call sites per thread, so that later leases with the same stamp can find them
 * again without locking. A lease attaches to the thread's cache and counts as a holder until it is
 * destroyed.
 */
#include "template-engine/src/renderer/macro_site_cache.hpp"

#include <functional>

namespace temra {

namespace {

MacroSiteCache& thread_cache() {
    thread_local MacroSiteCache cache;
    return cache;
}

}  // namespace

MacroSiteCache::Lease::Lease(std::uint64_t stamp) {
    MacroSiteCache& c = thread_cache();
    // The entries belong to one stamp. If a lease for stamp 7 is still held, one for stamp 9 gets
    // no cache, since clearing would invalidate sites in use; after its release, 9 empties the
    // cache and takes over.
    if (c.stamp_ != stamp) {
        if (c.holders_ != 0) return;
        c.clear();
        c.stamp_ = stamp;
    }
    ++c.holders_;
    cache_ = &c;
}

MacroSiteCache::Lease::~Lease() {
    if (cache_) --cache_->holders_;
}

// Hashes addresses and the length, not the text, so equal names stored in different places are
// separate keys.
std::size_t MacroSiteCache::KeyHash::operator()(const Key& k) const noexcept {
    std::hash<const void*> h;
    std::size_t v = h(k.index);
    v = v * 31 + h(k.call);
    v = v * 31 + h(k.lookup);
    return v * 31 + k.lookup_size;
}

const MacroSite* MacroSiteCache::find(const MacroCollection* index, const ast::MacroCall* call,
                                      std::string_view lookup) const {
    auto it = by_key_.find(Key{index, call, lookup.data(), lookup.size()});
    return it == by_key_.end() ? nullptr : it->second;
}

const MacroSite* MacroSiteCache::add(const MacroCollection* index, const MacroSite& site) {
    // When full, nothing is evicted and the caller gets nullptr.
    if (sites_.size() >= kMaxSites) return nullptr;
    const MacroSite& kept = sites_.emplace_back(site);
    by_key_.emplace(Key{index, site.call, site.lookup_name.data(), site.lookup_name.size()}, &kept);
    return &kept;
}

void MacroSiteCache::clear() {
    // The map holds pointers into sites_, so it is emptied first.
    by_key_.clear();
    sites_.clear();
}

}  // namespace temra
