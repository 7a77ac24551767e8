// Selection and lookups over a published collection; none of them fails.
#include <algorithm>
#include <unordered_set>

#include "base/src/log.hpp"
#include "base/src/utf8.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"

namespace tpl_extend {

namespace {

constexpr const char* kTarget = "sorvik_publish::tpl_extend";

// Each leading copy of the prefix goes, not just the first: with "/blog", the text "/blog/blog/a/"
// becomes "/a/".
std::string_view strip_leading_all(std::string_view text, std::string_view prefix) {
    // Any text starts with the empty prefix and removing it takes nothing away, so without this
    // return the loop would not end. The prefix is empty when the asked directory is the root.
    if (prefix.empty()) return text;
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return text;
}

// With a dir: records of that directory, or (recursive) of its subdirectories not
// below one named "_…"; files named "_…" are always left out.
bool in_dir(const PostItem& post, const std::string& d1, std::string_view d0, bool recursive) {
    // The asked directory's own name is cut before the "/_" test, so it may itself start with "_".
    // For "/blog", "/blog/2024/" leaves "/2024/" and passes, while "/blog/_old/" leaves "/_old/"
    // and fails; for "/_drafts", "/_drafts/a/" leaves "/a/" and passes.
    bool dir_ok = post.dir == d1 ||
                  (recursive && post.dir.starts_with(d1) &&
                   strip_leading_all(post.dir, d0).find("/_") == std::string_view::npos);
    if (!dir_ok) return false;
    const std::string name = post.file.filename().native();  // filename() is a temporary
    // A name that is not valid UTF-8 is left out as well.
    return utils::is_valid_utf8(name) && !name.starts_with("_");
}

}  // namespace

// items_ is declared first and so initialised first; the sizes given to json_ and contents_ are
// those of the filled vector, not of the moved-from argument.
Posts::Posts(std::vector<PostItem> items)
    : items_(std::move(items)), json_(items_.size()), contents_(items_.size()) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // try_emplace leaves an existing entry alone, so a repeated path or directory keeps its
        // lowest position, the one a walk would reach first.
        first_by_path_.try_emplace(items_[i].path, i);
        if (items_[i].slug == "index") first_index_by_dir_.try_emplace(items_[i].dir, i);
    }
    nlohmann::json tags = nlohmann::json::array();
    std::unordered_set<std::string> seen;
    // insert reports true only for a tag not seen before, which keeps the order of first
    // appearance that the set itself does not have.
    for (const auto& post : items_)
        for (const auto& tag : post.tags)
            if (seen.insert(tag).second) tags.push_back(tag);
    tag_set_ = std::make_shared<const nlohmann::json>(std::move(tags));
}

// The copies stay usable after the collection is gone, unlike the pointers from pick_items.
std::vector<PostItem> Posts::fetch_items(const std::optional<std::string>& dir,
                                         const std::optional<std::vector<std::string>>& tags, bool include_drafts,
                                         bool recursive) const {
    std::vector<PostItem> out;
    for (const PostItem* post : pick_items(dir, tags, include_drafts, recursive)) out.push_back(*post);
    return out;
}

// Filters in collection order, then sorts. The pointers lead into items_, so the caller must keep
// the collection alive while using them.
std::vector<const PostItem*> Posts::pick_items(const std::optional<std::string>& dir,
                                               const std::optional<std::vector<std::string>>& tags,
                                               bool include_drafts, bool recursive) const {
    std::vector<const PostItem*> picked;
    std::string d1;
    std::string_view d0;
    if (dir) {
        // The closing slash keeps "/blog" from matching "/blogger/". Both "" and "/" give d1 "/"
        // and d0 "".
        d1 = dir->ends_with("/") ? *dir : *dir + "/";
        d0 = d1;
        while (!d0.empty() && d0.back() == '/') d0.remove_suffix(1);
    }
    for (const auto& post : items_) {
        // Without a dir, recursive plays no part: the whole collection is open, except paths with
        // a file or directory named "_…" at any level.
        bool selected = dir ? in_dir(post, d1, d0, recursive) : post.path.find("/_") == std::string::npos;
        if (!selected || (!include_drafts && post.draft)) continue;
        // One shared tag is enough. Unset tags filter nothing, but an empty list selects no post,
        // since none_of holds for an empty range.
        if (tags && std::none_of(tags->begin(), tags->end(), [&](const std::string& t) {
                return std::find(post.tags.begin(), post.tags.end(), t) != post.tags.end();
            }))
            continue;
        picked.push_back(&post);
    }
    // Records equal in weight and both times keep their collection order, so the result is the
    // same on each call.
    std::stable_sort(picked.begin(), picked.end(), [](const PostItem* a, const PostItem* b) {
        if (a->weight != b->weight) return a->weight > b->weight;
        if (a->update_time != b->update_time) return a->update_time > b->update_time;
        return a->date > b->date;
    });
    return picked;
}

SharedJson Posts::pick_json(const std::optional<std::string>& dir, const std::optional<std::vector<std::string>>& tags,
                            bool include_drafts, bool recursive) const {
    // The key carries all four arguments because each can change the result. The lambda runs
    // inside get, and only when nothing is kept for the key, so capturing by reference is enough.
    return json_.get(PostsSelection(dir, tags, include_drafts, recursive), [&] {
        // Starting from an array type makes an empty selection an empty JSON array rather than
        // null.
        nlohmann::json::array_t out;
        auto picked = pick_items(dir, tags, include_drafts, recursive);
        out.reserve(picked.size());
        for (const PostItem* post : picked) out.push_back(post->to_json());
        return nlohmann::json(std::move(out));
    });
}

const PostItem* Posts::search_by_path(std::string_view path) const {
    std::string target;
    bool try_index = false;
    // "/blog/2024/" gives the last segment "2024" and the target "/blog/2024/2024.md"; the index
    // post of that directory is the other candidate.
    if (path.ends_with("/")) {
        std::string_view p0 = path;
        while (!p0.empty() && p0.back() == '/') p0.remove_suffix(1);
        size_t slash = p0.rfind('/');
        std::string_view last = slash == std::string_view::npos ? p0 : p0.substr(slash + 1);
        target = std::string(path) + std::string(last) + ".md";
        try_index = true;
    } else {
        target = std::string(path);
    }
    // This branch and the indexed lookup below must give the same answer, or turning on tracing
    // would change which post a page shows.
    if (utils::log::enabled(utils::log::Level::Trace, kTarget)) {
        // The walk is kept where its trace is asked for.
        for (const auto& post : items_) {
            LOG_TRACE(kTarget, "search path: {}, resolved_path: {}, slug: {}, dir: {}, try_index: {}", path, target,
                      post.slug, post.dir, try_index);
            if (post.path == target) return &post;
            if (try_index && post.slug == "index" && post.dir == path) return &post;
        }
        return nullptr;
    }
    // The first record that matches either way, as the walk would find it.
    std::size_t first = items_.size();
    if (auto it = first_by_path_.find(target); it != first_by_path_.end()) first = it->second;
    // The lower position wins: with the index post at 3 and the directory's namesake file at 7,
    // the result is the index post.
    if (try_index)
        if (auto it = first_index_by_dir_.find(std::string(path)); it != first_index_by_dir_.end()) first = std::min(first, it->second);
    return first < items_.size() ? &items_[first] : nullptr;
}

// Compares the end of the file's text, so "b/hello" finds "/a/b/hello.md". When several files fit,
// the earliest record wins; an empty suffix fits the first record.
std::optional<std::filesystem::path> Posts::lookup_path_by_suffix(std::string_view suffix) const {
    std::string with_md = std::string(suffix) + ".md";
    for (const auto& post : items_) {
        std::string file = utils::utf8_lossy(post.file.native());
        if (file.ends_with(suffix) || file.ends_with(with_md)) return post.file;
    }
    return std::nullopt;
}

}  // namespace tpl_extend
