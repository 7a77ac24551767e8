#pragma once
// The DOM passes of the program's syntax, in render order: attribute lists after links
// and images, the block-element pass, and attribute-only paragraphs carried onto the next
// top-level block.
#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown {

// The elements the block-element pass looks at.
inline constexpr const char* VALID_BLOCK_TAGS = "h1, h2, h3, h4, h5, h6, h7, p, li, th, td, dd, quote";

// "[text](url){.btn}": the list in the text right after an a or img element.
void tag_a_or_img_transform(utils::html::Node& element);

// True when the block-element pass skips the element: its tag is not a block tag, or one
// of its child elements is (so a list item holding a paragraph is skipped, the paragraph
// is handled on its own).
bool invalid_block(const utils::html::Node& element);

// For every element of "h1, h2, h3, h4, h5, h6, h7, p, li, th, td, dd, quote" (taken once,
// in document order): marks, spans and [[links]] on the text of its inner HTML (never in
// tags, attribute values or code), then a leading attribute list; the element is
// re-parsed only when the HTML changed.
void block_element_pass(utils::html::Node& root, const MdRenderOptions& options);

// An empty paragraph (its text was only an attribute list) directly before a top-level
// table, list, heading or paragraph hands its listed attributes on and is removed.
void block_attrs_transform(utils::html::Node& root);

}  // namespace sorvik_markdown
