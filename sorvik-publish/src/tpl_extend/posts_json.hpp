#pragma once
// The JSON arrays templates get from `posts(...)`, kept with the collection they were
// built from: each selection is built on its first ask and then handed out shared, so a
// page that lists posts neither rebuilds nor copies their objects. A reload publishes a
// new collection, which starts with none.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sorvik-publish/src/tpl_extend/kept_by_collection.hpp"

namespace tpl_extend {

using SharedJson = std::shared_ptr<const nlohmann::json>;

// What selects the records: dir, tags, whether drafts count, recursive.
using PostsSelection =
    std::tuple<std::optional<std::string>, std::optional<std::vector<std::string>>, bool, bool>;

class PostsJson {
public:
    // Selections kept count their records plus one each; in all at most twice the
    // collection's records plus a little.
    static constexpr std::size_t kBudgetPerRecord = 2;
    static constexpr std::size_t kBudgetBase = 256;

    explicit PostsJson(std::size_t records = 0) : kept_(records * kBudgetPerRecord + kBudgetBase) {}

    // The kept array of `selection`, or the one `build` makes (kept while the budget
    // allows, else handed out alone).
    SharedJson get(const PostsSelection& selection, const std::function<nlohmann::json()>& build) const;

private:
    KeptByCollection<PostsSelection, SharedJson> kept_;  // a copy of a collection builds its own
};

}  // namespace tpl_extend
