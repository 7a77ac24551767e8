#pragma once
// The passes over the DOM of a rendered post: heading anchors by heading text, link
// rewriting ("#heading text", "~/" under the base prefix, normalisation of local links),
// images through the media pipeline and the removal of elements with excluded tags.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/src/html/dom.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"

namespace tpl_extend {

// Heading text (by hash) to the href of its anchor link; a later heading of the same
// text replaces an earlier one.
class HeadingAnchor {
public:
    void insert(std::uint64_t key, std::string href) { map_[key] = std::move(href); }
    // The href for a text with its leading "#" removed.
    std::optional<std::string> find(std::string_view text) const;

private:
    std::unordered_map<std::uint64_t, std::string> map_;
};

// Headings h1..h7 with a child of class "heading-anchor" that has an href.
HeadingAnchor scan_heading_anchor(const utils::html::Node& root);
// Every a[href] that holds no "//": "#…" through the anchors, "~/…" under
// `base_prefix`, then normalised as a URL path.
void rewrite_links(const utils::html::Node& root, const HeadingAnchor& anchors, std::string_view base_prefix);
// Every img[src] through media_replacement.
void rewrite_images(const utils::html::Node& root, std::string_view cdn_prefix, const std::filesystem::path& document,
                    const ContentOptions& options);
// Marks elements whose data-tags hold an excluded tag (a heading with its section) and
// removes every marked element when any was marked.
void exclude_tags(const utils::html::Node& root, const std::vector<std::string>& excluded);

}  // namespace tpl_extend
