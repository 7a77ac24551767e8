#pragma once
// Macro call sites resolved on one thread. A site resolves the same way in every render
// that reads the same macro index of a set at the same template stamp (stamps are never
// reused), so the renders of a thread share what they resolved instead of resolving each
// site again per render. Entries are only added while renders run on the thread; a new
// stamp empties the cache before the first render that sees it, once no render on the
// thread still holds the old entries.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template-engine/src/template.hpp"

namespace temra {

class MacroCollection;

// A macro call site as resolved for a lookup template: the definition its namespace and
// name reach from that template, and per parameter the expression that gives its value
// (the call's argument or the default; nullptr: missing).
struct MacroSite {
    const ast::MacroCall* call = nullptr;
    std::string_view lookup_name;
    const ast::MacroDefinition* def = nullptr;
    std::string_view tpl_name;
    const Template* tpl = nullptr;  // the template that defines the macro
    std::vector<const ast::Expr*> sources;
};

class MacroSiteCache {
public:
    // Holds the thread's cache for one render at a stamp; empty when another render on the
    // thread holds it at another stamp.
    class Lease {
    public:
        explicit Lease(std::uint64_t stamp);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        MacroSiteCache* get() const { return cache_; }

    private:
        MacroSiteCache* cache_ = nullptr;
    };

    const MacroSite* find(const MacroCollection* index, const ast::MacroCall* call, std::string_view lookup) const;
    // Keeps a copy of the site; nullptr once the cache holds kMaxSites.
    const MacroSite* add(const MacroCollection* index, const MacroSite& site);

    static constexpr std::size_t kMaxSites = 512;

private:
    struct Key {
        const MacroCollection* index;
        const ast::MacroCall* call;
        const char* lookup;
        std::size_t lookup_size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };

    void clear();

    std::deque<MacroSite> sites_;  // stable addresses while entries are added
    std::unordered_map<Key, const MacroSite*, KeyHash> by_key_;
    std::uint64_t stamp_ = 0;
    unsigned holders_ = 0;
};

}  // namespace temra
