#include "sorvik-publish/src/tpl_extend/posts_json.hpp"

namespace tpl_extend {

SharedJson PostsJson::get(const PostsSelection& selection, const std::function<nlohmann::json()>& build) const {
    if (auto kept = kept_.find(selection)) return *kept;
    // Built outside the lock: renders asking for other selections go on meanwhile.
    auto built = std::make_shared<const nlohmann::json>(build());
    // Every selection counts one more than its records, so empty ones are bounded too.
    const std::size_t cost = built->size() + 1;
    return kept_.keep(selection, std::move(built), cost, false);
}

}  // namespace tpl_extend
