#pragma once
// Results a post collection keeps for the renders that read it: a table under a lock of
// its own, bounded by a budget of costs. A copy of a collection keeps its own: copying or
// assigning the table starts it empty, under the other's budget.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace tpl_extend {

template <class Key, class Value>
class KeptByCollection {
public:
    explicit KeptByCollection(std::size_t budget) : budget_(budget) {}
    KeptByCollection(const KeptByCollection& other) : budget_(other.budget_) {}
    KeptByCollection& operator=(const KeptByCollection& other) {
        if (this == &other) return *this;
        std::unique_lock lock(mutex_);
        kept_.clear();
        held_ = 0;
        budget_ = other.budget_;
        return *this;
    }

    std::optional<Value> find(const Key& key) const {
        std::shared_lock lock(mutex_);
        if (auto it = kept_.find(key); it != kept_.end()) return it->second.first;
        return std::nullopt;
    }

    // Keeps `value` under `key` at `cost` while the budget allows and answers what is kept
    // then (`value` when nothing is). A value already kept for the key stays and is
    // answered, unless `replace`.
    Value keep(Key key, Value value, std::size_t cost, bool replace) const {
        std::unique_lock lock(mutex_);
        auto it = kept_.find(key);
        if (it != kept_.end() && !replace) return it->second.first;
        const std::size_t freed = it != kept_.end() ? it->second.second : 0;
        if (held_ - freed + cost > budget_) return value;
        held_ = held_ - freed + cost;
        if (it != kept_.end()) {
            it->second = {value, cost};
        } else {
            kept_.emplace(std::move(key), std::pair<Value, std::size_t>(value, cost));
        }
        return value;
    }

private:
    mutable std::shared_mutex mutex_;
    mutable std::map<Key, std::pair<Value, std::size_t>> kept_;
    mutable std::size_t held_ = 0;
    std::size_t budget_;
};

}  // namespace tpl_extend
