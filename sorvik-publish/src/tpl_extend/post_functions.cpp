/*
 * Answers the templates' questions about posts from the collection held in POSTS. For a single
 * post, the arguments are first read into a FetchPostArgs, then the record is found in one
 * snapshot of the collection, and only then is its HTML requested if the caller wants it. A
 * failure at any of these steps returns at once and is wrapped with "fetch post failed" on the way
 * out. The listing functions are more lenient: they ignore arguments of the wrong type and give an
 * empty array while no collection is loaded.
 */
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"

#include <cstdlib>

#include "base/src/log.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "template-engine/src/debug_text.hpp"
#include "tpls/src/engine_error.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace tpl_extend {

namespace {

using temra::Json;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";

std::unexpected<temra::Error> error(std::string_view message) {
    return std::unexpected(temra::Error::msg(message));
}

// Drafts are listed only while SORVIK_DRAFT is exactly "1", read at every call.
bool include_drafts() {
    const char* v = std::getenv("SORVIK_DRAFT");
    return v && std::string_view(v) == "1";
}

// How the JSON reader names a value of the wrong type.
std::string describe(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return fmt::format("boolean `{}`", v.get<bool>() ? "true" : "false");
    if (v.is_number_integer()) return fmt::format("integer `{}`", v.dump());
    if (v.is_number_float()) return fmt::format("floating point `{}`", v.dump());
    if (v.is_string()) return fmt::format("string {}", v.dump());
    if (v.is_array()) return "sequence";
    return "map";
}

// Checks types strictly, unlike the listing functions: a path of 3 fails with "invalid type:
// integer `3`, expected a string". For the two optional arguments an explicit null counts as
// absent.
temra::Result<FetchPostArgs> read_fetch_args(const temra::Args& args) {
    FetchPostArgs out;
    const Json* path = args.get("path");
    // The key itself is required even for the current page's post, which is asked for with an
    // empty string.
    if (!path) return error("missing field `path`");
    if (!path->is_string()) return error("invalid type: " + describe(*path) + ", expected a string");
    out.path = path->get<std::string>();
    if (const Json* lazy = args.get("lazy_img"); lazy && !lazy->is_null()) {
        if (!lazy->is_boolean()) return error("invalid type: " + describe(*lazy) + ", expected a boolean");
        out.lazy_img = lazy->get<bool>();
    }
    if (const Json* tags = args.get("exclude_tags"); tags && !tags->is_null()) {
        if (!tags->is_string()) return error("invalid type: " + describe(*tags) + ", expected a string");
        out.exclude_tags = tags->get<std::string>();
    }
    return out;
}

// The page's own post: its URL without a last "index" segment, mapped to the
// configured content directory whose URL pattern it starts.
temra::Result<std::string> page_post_path(const temra::Args& args) {
    std::string url;
    // A base that is missing or not a string leaves the URL empty and ends in the "post path
    // required" error.
    if (const Json* base = args.get("__page_path_base"); base && base->is_string()) url = base->get<std::string>();
    if (url.ends_with("/index")) {
        // Removes five characters, not six, so the slash stays: "docs/a/index" becomes "docs/a/".
        url.resize(url.size() - 5);
    } else if (url == "index") {
        url.clear();
    }
    if (url.empty()) return error("post path required");
    auto dir = config::search_dir_by_url(url);
    if (!dir) return error("try resolve post path failed, url: " + url);
    return *dir;
}

// The collection and the record `fetch` names.
struct Found {
    // Holds the snapshot that `post` was found in, so the pointer stays usable if POSTS is
    // replaced during the call.
    std::shared_ptr<const Posts> posts;
    const PostItem* post;
};

temra::Result<Found> find_post(const temra::Args& args, const FetchPostArgs& fetch) {
    auto posts = POSTS.load();
    if (!posts) return error("no posts found");
    std::string path = fetch.path;
    // An empty path is resolved from the page's own URL; any other path goes to the search as
    // given.
    if (path.empty()) {
        auto resolved = page_post_path(args);
        if (!resolved) return std::unexpected(resolved.error());
        path = std::move(*resolved);
    }
    const PostItem* post = posts->search_by_path(path);
    if (!post) return error("not found post, " + fetch.path);
    return Found{std::move(posts), post};
}

// Turns the arguments into ContentOptions and asks the collection for the HTML. The result is a
// shared string, which callers must not expect to own or change.
temra::Result<std::shared_ptr<const std::string>> content_of(const temra::Args& args, const FetchPostArgs& fetch,
                                                             const Found& found) {
    auto options = std::make_shared<ContentOptions>();
    options->lazy_img = fetch.lazy_img.value_or(false);
    if (fetch.exclude_tags) {
        std::vector<std::string> names;
        std::string_view rest = *fetch.exclude_tags;
        // Splits at single spaces and trims each piece; the empty pieces that double spaces
        // produce are dropped, so "a  b" gives "a" and "b".
        for (size_t at = 0; at <= rest.size();) {
            size_t space = rest.find(' ', at);
            if (space == std::string_view::npos) space = rest.size();
            std::string_view piece = temra::unicode::trim(rest.substr(at, space - at));
            if (!piece.empty()) names.emplace_back(piece);
            at = space + 1;
        }
        // A list of nothing but blanks leaves the option unset, exactly as if the argument had not
        // been passed.
        if (!names.empty()) options->exclude_tags = std::move(names);
    }
    LOG_TRACE(kTarget, "fetch_post_item args: {}", fetch.debug());
    // The page's entries matter only to a rendering (its data cards): copied for one.
    auto with_page = [&args](ContentOptions& options) {
        temra::Context page;
        bool any = false;
        for (const auto& entry : args) {
            // Only names starting with "__" are taken, which keeps ordinary arguments such as path
            // or lazy_img out of the card context.
            if (entry.name().size() >= 2 && entry.name().starts_with("__")) {
                page.insert(std::string(entry.name()), entry.value());
                any = true;
            }
        }
        // Without any such entry the context stays unset rather than becoming an empty one, and
        // card rendering checks for that.
        if (any) options.context = std::move(page);
    };
    // The level is tested first because building the text copies all the page entries just for the
    // log.
    if (utils::log::enabled(utils::log::Level::Trace, kTarget)) {
        ContentOptions shown;
        with_page(shown);
        LOG_TRACE(kTarget, "fetch_post_item args after: {}",
                  shown.context ? "Some(" + shown.context->debug() + ")" : std::string("None"));
    }
    auto html = found.posts->content_html(*found.post, std::move(options), with_page);
    if (!html) return std::unexpected(temra::Error::chain("read post content failed", tpls::engine_cause(html.error())));
    return std::move(*html);
}

temra::Result<Json> fetch_inner(const temra::Args& args, bool with_content) {
    auto fetch = read_fetch_args(args);
    if (!fetch) return std::unexpected(temra::Error::chain("parse post fetch arguments failed", fetch.error()));
    auto found = find_post(args, *fetch);
    if (!found) return std::unexpected(found.error());
    Json out = found->post->to_json();
    // Returning here spares post_meta the rendering; the record alone answers it.
    if (!with_content) return out;
    auto html = content_of(args, *fetch, *found);
    if (!html) return std::unexpected(html.error());
    // Copies the shared string into the JSON and replaces any content_html that to_json already
    // put there.
    out["content_html"] = **html;
    return out;
}

// Follows the same steps as fetch_inner but skips the JSON object, so the HTML is passed on
// without a copy.
temra::Result<std::shared_ptr<const std::string>> html_inner(const temra::Args& args) {
    auto fetch = read_fetch_args(args);
    if (!fetch) return std::unexpected(temra::Error::chain("parse post fetch arguments failed", fetch.error()));
    auto found = find_post(args, *fetch);
    if (!found) return std::unexpected(found.error());
    return content_of(args, *fetch, *found);
}

}  // namespace

std::string FetchPostArgs::debug() const {
    auto opt_bool = lazy_img ? fmt::format("Some({})", *lazy_img) : std::string("None");
    auto opt_text = exclude_tags ? fmt::format("Some({})", temra::debug::quote(*exclude_tags)) : std::string("None");
    return fmt::format("FetchPostArgs {{ path: {}, lazy_img: {}, exclude_tags: {} }}", temra::debug::quote(path),
                       opt_bool, opt_text);
}

temra::Result<Json> fetch_post_item(const temra::Args& args, bool with_content) {
    auto r = fetch_inner(args, with_content);
    if (!r) return std::unexpected(temra::Error::chain("fetch post failed", std::move(r.error())));
    return r;
}

temra::Result<std::shared_ptr<const std::string>> fetch_post_html(const temra::Args& args) {
    auto r = html_inner(args);
    if (!r) return std::unexpected(temra::Error::chain("fetch post failed", std::move(r.error())));
    return r;
}

// The plain call must return a value of its own, so it copies the array that call_shared only
// points to.
temra::Result<Json> FuncPosts::call(const temra::Args& args) const { return **call_shared(args); }

// An argument that is absent or has the wrong type simply does not filter; `recursive` then stays
// false.
temra::Result<temra::SharedJson> FuncPosts::call_shared(const temra::Args& args) const {
    std::optional<std::string> dir;
    if (const Json* d = args.get("dir"); d && d->is_string()) dir = d->get<std::string>();
    std::optional<std::vector<std::string>> tags;
    if (const Json* t = args.get("tags"); t && t->is_array()) {
        std::vector<std::string> list;
        // One element that is not a string discards the whole tag filter, not just that element:
        // ["a", 1] behaves as if no tags were given.
        bool all_strings = true;
        for (const auto& tag : *t) {
            if (!tag.is_string()) {
                all_strings = false;
                break;
            }
            list.push_back(tag.get<std::string>());
        }
        if (all_strings) tags = std::move(list);
    }
    bool recursive = false;
    if (const Json* r = args.get("recursive"); r && r->is_boolean()) recursive = r->get<bool>();
    auto posts = POSTS.load();
    if (!posts) {
        // Created on the first such call and then shared by later ones, which is possible because
        // the array is const.
        static const temra::SharedJson none = std::make_shared<const Json>(Json::array());
        return none;
    }
    // The draft setting is evaluated again here, so it can differ between two calls on the same
    // collection.
    return posts->pick_json(dir, tags, include_drafts(), recursive);
}

temra::Result<Json> FuncPostsTagSet::call(const temra::Args& args) const { return **call_shared(args); }

temra::Result<temra::SharedJson> FuncPostsTagSet::call_shared(const temra::Args&) const {
    auto posts = POSTS.load();
    if (!posts) {
        static const temra::SharedJson none = std::make_shared<const Json>(Json::array());
        return none;
    }
    return posts->tag_set();
}

// False means that a loaded collection has no such path; having no collection at all is an error,
// so a template can't mistake one for the other.
temra::Result<Json> FuncPostExist::call(const temra::Args& args) const {
    const Json* path = args.get("path");
    if (!path || !path->is_string()) return error("required path parameter");
    auto posts = POSTS.load();
    if (!posts) return error("no post found");
    return Json(posts->search_by_path(path->get_ref<const std::string&>()) != nullptr);
}

}  // namespace tpl_extend
