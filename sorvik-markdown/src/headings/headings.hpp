#pragma once
// Heading anchors and tables of contents.
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/html/dom.hpp"

namespace sorvik_markdown {

struct HeadingMeta {
    std::string title;   // the heading's text content
    std::string id;      // its "id" attribute when set and not empty, else the slug of the title
    std::uint64_t level; // the number of its tag name: 1 for h1 ... 7 for h7
};

// Appends anchors to every h1..h7 in document order and returns them: a name anchor
// <a name="slug" href="#slug"></a> when the id differs from the slug, then always
// <a name="id" href="#id" class="heading-anchor"></a>. Ids are not made unique.
std::vector<HeadingMeta> heading_transform(utils::html::Node& root);

// The table of contents as Markdown bullets "* [title](#id)", indented four spaces per
// level below the shallowest heading; headings deeper than `max_level` are left out.
std::string md_toc(const std::vector<HeadingMeta>& headings, std::uint64_t max_level);

// Replaces "<p>[TOC]</p>" by <div class="md-toc">...</div> (depth 3), then expands the
// "sorvik::toc" macro paragraphs. Returns whether it replaced anything.
bool toc_transform2(const std::vector<HeadingMeta>& headings, std::string& html);

namespace macros {
// Expands "{{ sorvik::toc(level=N) }}" paragraphs (no wrapper division); unreadable
// arguments are logged and the paragraph stays. Returns whether it expanded any.
bool toc_macro(const std::vector<HeadingMeta>& headings, std::string& html);
}  // namespace macros

}  // namespace sorvik_markdown
