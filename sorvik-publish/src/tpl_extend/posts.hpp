#pragma once
// The post collection: every Markdown file below the content post directory, in walk
// order, built whole and then only read.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/src/error.hpp"
#include "base/src/slot.hpp"
#include "sorvik-publish/src/tpl_extend/post_contents.hpp"
#include "sorvik-publish/src/tpl_extend/post_item.hpp"
#include "sorvik-publish/src/tpl_extend/posts_json.hpp"

namespace tpl_extend {

class Posts {
public:
    Posts() = default;
    explicit Posts(std::vector<PostItem> items);

    // Walks `dir` (each directory's entries in byte order of their names, a directory
    // before its contents, symbolic links not followed into directories) and reads
    // every "*.md" file; one unreadable post fails the whole load with
    // "load file failed, path: <path>". Files are read and parsed in parallel; the
    // collection keeps the walk order.
    static utils::Result<Posts> create_from_dir(std::string_view dir);

    // Copies of the selected records, heaviest, then most recently updated, then
    // newest first (stable). See the selection rules in posts.cpp.
    std::vector<PostItem> fetch_items(const std::optional<std::string>& dir,
                                      const std::optional<std::vector<std::string>>& tags, bool include_drafts,
                                      bool recursive) const;
    // The same selection and order as pointers into this collection.
    std::vector<const PostItem*> pick_items(const std::optional<std::string>& dir,
                                            const std::optional<std::vector<std::string>>& tags, bool include_drafts,
                                            bool recursive) const;
    // The same selection as the array of post objects templates see, built once per
    // collection and selection and then shared.
    SharedJson pick_json(const std::optional<std::string>& dir, const std::optional<std::vector<std::string>>& tags,
                         bool include_drafts, bool recursive) const;
    // The first record whose path is `path`; a path ending in "/" also finds the
    // directory's file named after it, or its index post (slug "index").
    const PostItem* search_by_path(std::string_view path) const;
    // The file of the first record whose file ends with `suffix` or `suffix` + ".md".
    std::optional<std::filesystem::path> lookup_path_by_suffix(std::string_view suffix) const;

    // The HTML of one of this collection's records, kept while its inputs hold.
    utils::Result<std::shared_ptr<const std::string>> content_html(
        const PostItem& post, std::shared_ptr<ContentOptions> options,
        const std::function<void(ContentOptions&)>& complete = {}) const {
        return contents_.html(*this, post, std::move(options), complete);
    }

    // Every tag of the records once, in the order they first appear; built with the
    // collection.
    const SharedJson& tag_set() const { return tag_set_; }

    const std::vector<PostItem>& items() const { return items_; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<PostItem> items_;
    // Position of the first record of each path, and of the first "index" post of each
    // directory, so a page render finds its post without walking the collection.
    std::unordered_map<std::string, std::size_t> first_by_path_;
    std::unordered_map<std::string, std::size_t> first_index_by_dir_;
    PostsJson json_;
    PostContents contents_;
    SharedJson tag_set_;
};

// The current collection; unset until the first successful load.
extern utils::Slot<Posts> POSTS;

// Builds a collection from `dir` and publishes it whole; on failure the previous one stays.
utils::Result<void> load_posts(std::string_view dir);

}  // namespace tpl_extend
