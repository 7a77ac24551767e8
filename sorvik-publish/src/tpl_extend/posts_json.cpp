#include "sorvik-publish/src/tpl_extend/posts_json.hpp"

#include <mutex>

namespace tpl_extend {

PostsJson& PostsJson::operator=(const PostsJson& other) {
    if (this == &other) return *this;
    std::unique_lock lock(mutex_);
    kept_.clear();
    held_ = 0;
    budget_ = other.budget_;
    return *this;
}

SharedJson PostsJson::get(const PostsSelection& selection, const std::function<nlohmann::json()>& build) const {
    {
        std::shared_lock lock(mutex_);
        if (auto it = kept_.find(selection); it != kept_.end()) return it->second;
    }
    // Built outside the lock: renders asking for other selections go on meanwhile.
    auto built = std::make_shared<const nlohmann::json>(build());
    std::unique_lock lock(mutex_);
    if (auto it = kept_.find(selection); it != kept_.end()) return it->second;
    // Every selection counts one more than its records, so empty ones are bounded too.
    const std::size_t cost = built->size() + 1;
    if (held_ + cost > budget_) return built;
    held_ += cost;
    kept_.emplace(selection, built);
    return built;
}

}  // namespace tpl_extend
