/*
 * Turns link targets written in a post into site URLs. A target is parsed and decoded, mapped to a
 * candidate file, and required to exist inside the content post directory; then a Markdown file is
 * looked up among the loaded posts for its URL and title, while other files go through media
 * distribution. Targets it declines or cannot resolve give nullopt. The files and posts consulted
 * are reported to the content inputs along the way.
 */
#include "sorvik-publish/src/tpl_extend/inner_link.hpp"

#include <filesystem>

#include "base/src/log.hpp"
#include "base/src/url/url.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-publish/src/tpl_extend/content_dir_cache.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/inside_root.hpp"
#include "sorvik-publish/src/tpl_extend/media.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace extend {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "sorvik_publish::extend";

bool ends_md(const fs::path& p) {
    // Setting bit 0x20 lowers an ASCII letter, so ".MD" and ".Md" count as well.
    std::string ext = p.extension().string();
    return ext.size() == 3 && ext[0] == '.' && (ext[1] | 0x20) == 'm' && (ext[2] | 0x20) == 'd';
}

}  // namespace

std::optional<sorvik_markdown::LinkTarget> inner_link_url(std::string_view current_file, std::string_view t) {
    // A double slash marks a full URL such as one with a scheme and host, which is not a file of
    // the site.
    if (t.find("//") != std::string_view::npos) return std::nullopt;
    // The added scheme lets a bare relative target parse as a URL, which splits off its query and
    // fragment.
    auto link = utils::url::parse("sorvik:" + std::string(t));
    if (!link) {
        LOG_ERROR(kTarget, "parse link failed: {}", link.error().to_string());
        return std::nullopt;
    }
    for (const auto& [key, value] : link->query_pairs())
        if (key == "__not_follow" || key == "...") return std::nullopt;
    std::string raw_path = link->path_text();
    if (!raw_path.empty() && raw_path.back() == '/') return std::nullopt;
    // Decoding follows the split, so an encoded "?" or "#" stays part of the file name; "a%20b.md"
    // becomes "a b.md".
    std::string d = urlencode::urldecode(raw_path);
    // A target of only a query or a fragment names no file: it stays as written.
    if (d.empty()) return std::nullopt;
    fs::path current_dir = fs::path(current_file).parent_path();

    auto args = tpl_extend::shared_serve_args();
    if (!args) {
        LOG_ERROR(kTarget, "not initialize serve args");
        return std::nullopt;
    }
    auto content = tpl_extend::content_post_dir(*args);
    if (!content) {
        LOG_ERROR(kTarget, "need content post dir");
        return std::nullopt;
    }
    // One snapshot serves the whole call and must stay held while the post found below is used. It
    // may be null: media links still resolve, Markdown links do not.
    auto posts = tpl_extend::POSTS.load();
    tpl_extend::ContentInputs::file_looked_at(*content);
    tpl_extend::ContentInputs::posts_read(posts.get());
    fs::path candidate;
    if (d.starts_with("/")) {
        size_t lead = d.find_first_not_of('/');
        candidate = fs::path(*content + "/" + (lead == std::string::npos ? std::string() : d.substr(lead)));
    } else if (d.starts_with("./") || d.starts_with("../")) {
        // An explicit relative path means the current file's directory. A bare name is first
        // sought among the posts by path suffix and falls back to that directory only if none
        // matches.
        candidate = current_dir / d;
    } else if (auto found = posts ? posts->lookup_path_by_suffix(d) : std::nullopt) {
        candidate = *found;
    } else {
        candidate = current_dir / d;
    }
    // "notes/intro" becomes "notes/intro.md", but "v1.2" counts as having the extension ".2" and
    // is left alone.
    if (!candidate.has_extension()) candidate += ".md";
    std::error_code ec;
    tpl_extend::ContentInputs::file_looked_at(candidate);
    if (!fs::exists(candidate, ec)) {
        LOG_WARN(kTarget, "inner link path not exist: {}", candidate.string());
        return std::nullopt;
    }
    // Only files inside the content post directory are linked or published.
    if (auto inside = tpl_extend::resolve_inside(candidate, *content); !inside) {
        LOG_ERROR(kTarget, "inner link path outside the content directory: {}", candidate.string());
        return std::nullopt;
    }

    if (ends_md(candidate)) {
        // Folds "." and ".." so the path can match a post's: with content directory /c,
        // /c/a/../b.md becomes /c/b.md and is looked up as /b.md.
        std::string normal = candidate.lexically_normal().string();
        std::string post_path = normal.starts_with(*content) ? normal.substr(content->size()) : normal;
        if (!posts) return std::nullopt;
        const tpl_extend::PostItem* post = posts->search_by_path(post_path);
        if (!post) return std::nullopt;
        // The parsed link goes along, since the candidate path no longer carries the query or
        // fragment.
        auto url = tpl_extend::PostItem::generate_url_path(*post, &*link);
        if (!url) return std::nullopt;
        return sorvik_markdown::LinkTarget{*url, post->title};
    }

    tpl_extend::ContentInputs::not_repeatable();  // a media file as it is now
    auto media_args = tpl_extend::shared_serve_args();
    if (!media_args) {
        LOG_ERROR(kTarget, "not initialize serve args");
        return std::nullopt;
    }
    fs::path document(current_file);
    auto media = tpl_extend::Media::dist((*media_args)->get_cdn_prefix(), t, &document);
    if (!media) {
        LOG_ERROR(kTarget, "distribute meida failed: {}", media.error().message());
        return std::nullopt;
    }
    // Only posts supply a title; a media link has none.
    return sorvik_markdown::LinkTarget{media->url, std::nullopt};
}

void setup_inner_link_callback(sorvik_markdown::MdRenderOptions& options,
                               std::shared_ptr<const tpl_extend::ContentOptions> content_options,
                               std::string_view current_file) {
    // The path is copied into the closure, as the caller's view may be gone when a link is
    // resolved.
    options.link_resolver = [file = std::string(current_file), held = std::move(content_options)](std::string_view t) {
        return inner_link_url(file, t);
    };
}

}  // namespace extend
