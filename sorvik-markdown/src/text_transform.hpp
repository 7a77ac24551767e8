#pragma once
// The tree walk over a parsed note: text replacements and link URLs.
#include <cmark-gfm.h>

#include <string>

#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown {

// The typographic replacements ("&quot;" to '"', "(C)" to "©", "(TM)", "(R)", "...",
// "->", "<-", "=>", "<=" in this order, each over the whole text), then emoji short codes
// (":smile:"; unknown codes stay as written).
std::string text_transform(std::string text);

// Walks the tree pre-order: text nodes get `text_transform`, link nodes (not images)
// their braces encoded and the link resolver's answer. Code and raw HTML are untouched.
void iter_nodes(cmark_node* root, const MdRenderOptions& options);

}  // namespace sorvik_markdown
