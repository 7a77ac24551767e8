/*
 * Changes the parsed DOM of a post in place, one pass at a time. The anchor scan must come before
 * the link pass, because it collects the hrefs by heading text that the link pass looks up. Both
 * sides hash the text with the same function, so a link finds its heading only when the texts
 * agree exactly. Image replacement and tag exclusion need nothing from the other passes and work
 * through attributes on the nodes they select.
 */
#include "sorvik-publish/src/tpl_extend/post_dom.hpp"

#include "base/src/log.hpp"
#include "base/src/url/url.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/media.hpp"

namespace tpl_extend {

namespace {

using utils::html::Node;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";
// Relative links are normalised as URLs of this origin, which is then removed again.
constexpr std::string_view kOrigin = "http://sorvik.invalid";

// Gives 3 for "h3" and nothing for "p", "hr" or "h8"; the upper bound of 7 has to agree with the
// headings selector below.
std::optional<int> heading_level(std::string_view tag) {
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '7') return tag[1] - '0';
    return std::nullopt;
}

// An entry ending in "/" excludes a whole branch: "lang/" matches "lang/en", while "lang" matches
// only the token "lang".
bool tag_matches(std::string_view token, const std::string& entry) {
    if (!entry.empty() && entry.back() == '/') return token.starts_with(entry);
    return token == entry;
}

// Selectors are parsed once.
const utils::html::Selector& selector(std::string_view text) {
    static const utils::html::Selector headings = *utils::html::Selector::parse("h1, h2, h3, h4, h5, h6, h7");
    static const utils::html::Selector links = *utils::html::Selector::parse("a");
    static const utils::html::Selector images = *utils::html::Selector::parse("img");
    static const utils::html::Selector tagged = *utils::html::Selector::parse("[data-tags]");
    static const utils::html::Selector marked = *utils::html::Selector::parse("[data-mark-del]");
    if (text == "a") return links;
    if (text == "img") return images;
    if (text == "[data-tags]") return tagged;
    if (text == "[data-mark-del]") return marked;
    // Every text not compared above ends up here, so a new selector needs its own branch or it
    // silently selects headings.
    return headings;
}

}  // namespace

std::optional<std::string> HeadingAnchor::find(std::string_view text) const {
    while (text.starts_with("#")) text.remove_prefix(1);
    // The lookup is by hash alone, with no trimming or case folding, so "#Setup" and "#setup" are
    // different keys.
    auto it = map_.find(sorvik_markdown::hash_str(text));
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

HeadingAnchor scan_heading_anchor(const Node& root) {
    HeadingAnchor anchors;
    for (Node* heading : root.select(selector("h1, h2, h3, h4, h5, h6, h7"))) {
        for (Node* child : heading->child_elements()) {
            auto cls = child->attr("class");
            auto href = child->attr("href");
            // Only direct children of the heading are looked at, and the class test is a substring
            // search, so further classes on the link do no harm.
            if (!cls || cls->find("heading-anchor") == std::string_view::npos || !href) continue;
            // This is the text of the whole heading, including whatever text the anchor child
            // itself holds.
            std::string text = heading->text_content();
            if (text.empty()) continue;
            std::uint64_t key = sorvik_markdown::hash_str(text);
            LOG_TRACE(kTarget, "scan heading anchor hitted: {} = {}", key, *href);
            anchors.insert(key, std::string(*href));
        }
    }
    return anchors;
}

void rewrite_links(const Node& root, const HeadingAnchor& anchors, std::string_view base_prefix) {
    for (Node* a : root.select(selector("a"))) {
        auto href_attr = a->attr("href");
        if (!href_attr) continue;
        std::string h(*href_attr);
        if (h.find("//") != std::string::npos) continue;
        if (h.starts_with("#")) {
            // The href is decoded first, so "#My%20notes" is looked up as "My notes"; without a
            // match it stays as written.
            if (auto found = anchors.find(urlencode::urldecode(h))) a->set_attr("href", *found);
            continue;
        }
        std::string rewritten = h;
        if (h.starts_with("~/")) {
            std::string_view rest = h;
            while (rest.starts_with("~/")) rest.remove_prefix(2);
            // With the prefix "/blog", "~/docs/a" becomes "/blog/docs/a".
            rewritten = std::string(base_prefix) + "/" + std::string(rest);
        }
        bool rooted = rewritten.starts_with("/");
        // The parser needs an absolute URL, so a relative path borrows a leading slash that is cut
        // off again below.
        auto url = utils::url::parse(std::string(kOrigin) + (rooted ? "" : "/") + rewritten);
        if (!url) {
            LOG_ERROR(kTarget, "parser link href failed: {}", url.error().to_string());
            continue;
        }
        std::string text = url->serialize();
        // The origin is 21 characters long, so "notes/a b" is serialized behind it as
        // "/notes/a%20b" and cut at 22, giving "notes/a%20b"; a rooted path is cut at 21 and keeps
        // its slash.
        size_t cut = kOrigin.size() + (rooted ? 0 : 1);
        // The length check keeps substr from throwing when the serialized URL is shorter than the
        // cut.
        a->set_attr("href", text.size() >= cut ? text.substr(cut) : std::string());
    }
}

void rewrite_images(const Node& root, std::string_view cdn_prefix, const std::filesystem::path& document,
                    const ContentOptions& options) {
    for (Node* img : root.select(selector("img"))) {
        auto src = img->attr("src");
        if (!src) continue;
        ContentInputs::not_repeatable();  // media files and their digests as they are now
        auto attrs = media_replacement(*src, cdn_prefix, document, options);
        if (!attrs) continue;
        for (const auto& [name, value] : *attrs) img->set_attr(name, value);
    }
}

void exclude_tags(const Node& root, const std::vector<std::string>& excluded) {
    bool marked = false;
    for (Node* element : root.select(selector("[data-tags]"))) {
        std::string_view tags = *element->attr("data-tags");
        bool hit = false;
        // Using <= lets the last token through: for "a b" the starts are 0 and 2, and the next
        // one, 4, ends the loop.
        for (size_t at = 0; at <= tags.size() && !hit;) {
            size_t space = tags.find(' ', at);
            if (space == std::string_view::npos) space = tags.size();
            std::string_view token = tags.substr(at, space - at);
            for (const auto& entry : excluded)
                if (tag_matches(token, entry)) {
                    hit = true;
                    break;
                }
            at = space + 1;
        }
        if (!hit) continue;
        marked = true;
        element->set_attr("data-mark-del", "1");
        auto level = heading_level(element->tag_name());
        if (!level) continue;
        // A heading takes its section along: after an excluded h2, siblings are marked up to the
        // next h1 or h2, so an h3 in between goes too.
        for (Node* next = element->next_element_sibling(); next; next = next->next_element_sibling()) {
            auto other = heading_level(next->tag_name());
            if (other && *other <= *level) break;
            next->set_attr("data-mark-del", "1");
        }
    }
    if (!marked) return;
    // Removal waits until all marking is done, since the sibling walk above needs the tree still
    // whole.
    for (Node* element : root.select(selector("[data-mark-del]"))) element->remove();
}

}  // namespace tpl_extend
