#pragma once
// The program's inline and block syntax on an element's inner HTML, seen as plain text:
// tags and attribute values take part in matching like any other characters.
#include <string>

#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown {

// ==mark==, ~~strike~~, ~sub~ (in this order), then "{attrs}#text#" spans.
std::string inline_transform(std::string text);

// [[target]] through the link resolver: <a href="URL">title or file name</a>; without an
// answer the brackets stay.
void inner_link_transform(std::string& text, const MdRenderOptions& options);

// A leading "{attrs}" list: removed from the text (every occurrence of it), its attributes
// set on the element with "data-extra" naming them.
void block_transform(std::string& text, utils::html::Node& element);

// Sets the attributes of a parsed list on the element, then "data-extra" to their names
// joined with ",".
void apply_attrs(utils::html::Node& element, const std::map<std::string, std::string>& attrs);

}  // namespace sorvik_markdown
