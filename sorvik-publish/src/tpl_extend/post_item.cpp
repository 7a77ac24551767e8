/*
 * Builds the record of one post from its Markdown file and turns it into the JSON object that
 * templates see. Values derived from the file, its name, times and path, are set first as
 * defaults, and front matter then overrides those it gives in a usable form. The slug and URL path
 * are computed last because they depend on the final title, date and remaining metadata. Keys that
 * were not taken over stay in `meta`, where templates can still read them.
 */
#include "sorvik-publish/src/tpl_extend/post_item.hpp"

#include "base/src/read_text_file.hpp"
#include "base/src/sha256.hpp"
#include "base/src/utf8.hpp"
#include "base/src/yaml/json.hpp"
#include "base/src/yaml/parse.hpp"
#include "base/src/yaml/scalar.hpp"
#include "sorvik-publish/src/tpl_extend/file_times.hpp"
#include "sorvik-publish/src/tpl_extend/front_matter.hpp"
#include "sorvik-publish/src/tpl_extend/md_url.hpp"
#include "sorvik-publish/src/tpl_extend/post_dates.hpp"
#include "template-engine/src/slug/slug.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace tpl_extend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Removes the prefix as often as it repeats at the start. The early return matters: an empty
// prefix would match forever without moving `at`.
void strip_leading(std::string& text, std::string_view prefix) {
    if (prefix.empty()) return;
    size_t at = 0;
    while (text.compare(at, prefix.size(), prefix) == 0) at += prefix.size();
    text.erase(0, at);
}

// Removes the extension and then the dots before it: "notes.md" becomes "notes." and then "notes".
// A name without an extension gives an empty title.
std::string title_from_name(const fs::path& file) {
    if (!file.has_filename() || !file.has_extension()) return {};
    std::string name = utils::utf8_lossy(file.filename().native());
    std::string ext = utils::utf8_lossy(file.extension().native().substr(1));
    while (!ext.empty() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// Gives the directory below the root with a slash at both ends: for the root "/srv/content", the
// parent "/srv/content/blog/2024" becomes "/blog/2024/".
std::string dir_of(const fs::path& parent, std::string_view root) {
    std::string text = utils::utf8_lossy(parent.native());
    strip_leading(text, root);
    size_t b = text.find_first_not_of('/');
    size_t e = text.find_last_not_of('/');
    std::string inner = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    std::string dir = "/" + inner + "/";
    // A post directly in the root has an empty inner part, and the "//" this produces shrinks to
    // "/". The search resumes at the same position so that longer runs of slashes collapse too.
    for (size_t at = dir.find("//"); at != std::string::npos; at = dir.find("//", at)) dir.replace(at, 2, "/");
    return dir;
}

// The front matter as a mapping; blank or comment-only front matter is an empty one.
utils::Result<json> read_front_matter(std::string_view meta) {
    auto node = TRY(utils::yaml::parse_document(meta));
    if (utils::yaml::is_null(*node) && !node->mark) return json::object();
    if (!node->is_mapping()) return utils::fail(utils::yaml::invalid_type(*node, "a map"));
    return utils::yaml::to_json(*node);
}

// Counts decoded characters rather than bytes, so the cut never falls inside a multi-byte
// character.
std::string first_chars(std::string_view text, size_t n) {
    size_t at = 0;
    for (size_t count = 0; at < text.size() && count < n; ++count) at += temra::unicode::decode(text, at).len;
    return std::string(text.substr(0, at));
}

// Removes the key only when its text parses as a date. Otherwise it stays in the metadata and the
// caller keeps the time it already has.
std::optional<std::int64_t> take_date(json& meta, const char* key) {
    auto found = meta.find(key);
    if (found == meta.end() || !found->is_string()) return std::nullopt;
    auto when = try_parse_datetime(found->get_ref<const std::string&>());
    if (!when) return std::nullopt;
    meta.erase(found);
    return when->time_since_epoch().count();
}

// Takes the known keys out of the mapping into the record, in their fixed order.
void apply_front_matter(PostItem& post, json meta) {
    if (auto t = meta.find("title"); t != meta.end() && t->is_string()) {
        post.title = t->get<std::string>();
        meta.erase(t);
    }
    if (auto s = meta.find("summary"); s != meta.end() && s->is_string()) {
        post.summary = s->get<std::string>();
        meta.erase(s);
    }
    if (auto d = meta.find("draft"); d != meta.end() && d->is_boolean()) {
        post.draft = d->get<bool>();
        meta.erase(d);
    }
    if (auto w = meta.find("weight"); w != meta.end()) {
        // The JSON library reports unsigned numbers as integers too, so the signed case has to
        // exclude them explicitly.
        if (w->is_number_integer() && !w->is_number_unsigned()) {
            post.weight = w->get<std::int64_t>();
            meta.erase(w);
        } else if (w->is_number_unsigned() && w->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
            post.weight = std::int64_t(w->get<std::uint64_t>());
            meta.erase(w);
        }
    }
    if (auto t = meta.find("tags"); t != meta.end()) {
        bool all_strings = t->is_array();
        if (all_strings)
            for (const auto& tag : *t) all_strings = all_strings && tag.is_string();
        if (all_strings)
            for (const auto& tag : *t) post.tags.push_back(tag.get<std::string>());
        // Unlike the other keys, tags are removed even when unusable, so a list with one element
        // that is not a string gives no tags at all.
        meta.erase(t);
    }
    auto date = take_date(meta, "date");
    if (date) post.date = *date;
    if (auto update = take_date(meta, "update_time")) {
        post.update_time = *update;
    } else if (date) {
        // A post that states only its date counts as updated on that date, not at the file's
        // modification time.
        post.update_time = *date;
    }
    post.meta = std::move(meta);
}

}  // namespace

// Fails when the path can't be resolved, the file or its times can't be read, or the front matter
// is not a valid mapping. A file without front matter is fine and keeps the defaults.
utils::Result<PostItem> PostItem::create_from_file(std::string_view root, const fs::path& file) {
    std::error_code ec;
    fs::path canonical = fs::canonical(file, ec);
    if (ec) return utils::fail_code(ec);
    std::string text = TRY(utils::read_text_file(canonical));
    auto times = TRY(read_file_times(canonical));

    PostItem post;
    // The file's own times stand in until front matter supplies dates.
    post.date = times.created;
    post.update_time = times.modified;
    post.file = canonical;
    post.title = title_from_name(canonical);
    if (!canonical.has_parent_path()) return utils::fail("不是有效的文件路径");
    post.dir = dir_of(canonical.parent_path(), root);

    std::string c_text = utils::utf8_lossy(canonical.native());
    // The id is taken from the canonical path, not the content: editing a post keeps its id,
    // moving the file changes it.
    std::string digest = utils::sha256(c_text).substr(0, 32);
    for (char& ch : digest) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    post.id = std::move(digest);

    std::string_view root_trimmed = root;
    while (root_trimmed.size() > 1 && root_trimmed.back() == '/') root_trimmed.remove_suffix(1);
    // For a root of "/" nothing is stripped, so the path keeps its leading slash; "/srv/content/"
    // is cut to "/srv/content" for the same reason, giving "/blog/a.md".
    if (root_trimmed == "/") root_trimmed = "";
    post.path = c_text;
    strip_leading(post.path, root_trimmed);

    if (auto fm = find_front_matter(text)) {
        auto meta = read_front_matter(fm->meta);
        if (!meta) return utils::fail(std::move(meta.error()).context("parse doc mete content failed: " + first_chars(fm->meta, 512)));
        apply_front_matter(post, std::move(*meta));
    }
    // The order matters: generate_slug reads the "slug" key from the metadata, so the key can be
    // erased only afterwards, and the URL path needs the finished slug.
    post.slug = generate_slug(post);
    post.meta.erase("slug");
    // When no URL path can be made, the field holds an empty string.
    post.url_path = generate_url_path(post, nullptr).value_or("");
    return post;
}

// A slug from front matter is used as written apart from trimming; only the title is slugified,
// when the key is missing, blank or not a string.
std::string PostItem::generate_slug(const PostItem& post) {
    if (auto s = post.meta.find("slug"); s != post.meta.end() && s->is_string()) {
        std::string_view trimmed = temra::unicode::trim(s->get_ref<const std::string&>());
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return temra::slug::slugify(post.title);
}

std::optional<std::string> PostItem::generate_url_path(const PostItem& post, const utils::url::Url* link) {
    return extend::md_url(post.path, post.slug, post.date, link);
}

json PostItem::to_json() const {
    // Built member by member: an initializer list would copy every value twice, and
    // templates ask for these objects on every page that lists posts.
    json::object_t out;
    auto put = [&out](const char* key, json value) { out.emplace(key, std::move(value)); };
    put("id", id);
    put("title", title);
    put("meta", meta);
    put("dir", dir);
    put("path", path);
    put("url_path", url_path);
    put("slug", slug);
    put("summary", summary);
    put("date", date);
    put("update_time", update_time);
    put("draft", draft);
    put("tags", tags);
    put("weight", weight);
    // The key is missing altogether, not null, until content has been attached.
    if (content_html) put("content_html", *content_html);
    return json(std::move(out));
}

}  // namespace tpl_extend
