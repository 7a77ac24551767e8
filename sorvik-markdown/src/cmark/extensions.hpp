#pragma once
// The program's own cmark-gfm syntax extensions. Each is created once per process on
// first use (thread-safe) and shared read-only by every parser.
#include <cmark-gfm.h>
#include <cmark-gfm-extension_api.h>

namespace sorvik_markdown::cmark {

// "^text^" becomes <sup>text</sup>. A "^" right after "[" is left to the parser's
// footnote references ("[^1]").
cmark_syntax_extension* superscript_extension();

// Description lists: a paragraph (the term) followed by lines that start with ": "
// (the details; continuation lines indented by two spaces), with or without a blank line
// in between, becomes <dl><dt>term</dt><dd>details</dd></dl>.
cmark_syntax_extension* description_list_extension();

}  // namespace sorvik_markdown::cmark

namespace sorvik_markdown::cmark {

inline bool is_inline_type(cmark_node_type t) { return (t & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE; }
inline bool is_block_type(cmark_node_type t) { return (t & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK; }

}  // namespace sorvik_markdown::cmark
