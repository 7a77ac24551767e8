#pragma once
// The HTML of posts as templates receive it (content_html), kept with the collection the
// posts came from. A page that shows a post, or the links of a navigation post, would
// otherwise render the same Markdown again on every request.
//
// A kept HTML is handed out again only while everything it was made from is unchanged:
// the post's file (device, inode, size, modification and change times), the
// configurations, serve settings, base prefix and template set it was rendered under,
// and every file its inner links and the content directory named (there or not, which
// file). HTML made with data cards, includes, images or other media, or whose rendering
// logged a line, is never kept (see ContentInputs): it is rendered on every ask, as is
// anything asked while the post's file cannot be looked at. A reload publishes a new
// collection, which starts with none.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/src/error.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "sorvik-publish/src/tpl_extend/kept_by_collection.hpp"

namespace tpl_extend {

class Posts;
struct PostItem;

class PostContents {
public:
    // At most this many HTML texts per record of the collection, plus a few.
    static constexpr std::size_t kPerRecord = 2;
    static constexpr std::size_t kBase = 16;

    explicit PostContents(std::size_t records = 0) : kept_(records * kPerRecord + kBase) {}

    // The HTML of `post` (a record of `owner`, which keeps this) rendered with `options`;
    // `complete`, when set, adds to them what only a rendering reads (the page's entries,
    // seen by data cards), just before one.
    utils::Result<std::shared_ptr<const std::string>> html(
        const Posts& owner, const PostItem& post, std::shared_ptr<ContentOptions> options,
        const std::function<void(ContentOptions&)>& complete = {}) const;

    struct Kept;

private:
    // File, lazy images, excluded tags.
    using Key = std::tuple<std::string, bool, std::optional<std::vector<std::string>>>;

    KeptByCollection<Key, std::shared_ptr<const Kept>> kept_;  // a copy of a collection keeps its own
};

}  // namespace tpl_extend
