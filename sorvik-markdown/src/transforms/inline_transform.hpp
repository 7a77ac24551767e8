#pragma once
// The program's inline and block syntax on an element's inner HTML. The inline passes run
// on the HTML with its markup hidden (`MaskedMarkup`), so they pair only on text.
#include <string>

#include "base/src/html/dom.hpp"
#include "template-engine/src/regex/regex.hpp"
#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-markdown/src/transforms/masked_markup.hpp"

namespace sorvik_markdown {

// ==mark==, ~~strike~~, ~sub~ (in this order), then "{attrs}#text#" spans.
std::string inline_transform(std::string text);

// [[target]] through the link resolver: <a href="URL">title or file name</a>; without an
// answer the brackets stay. `text` is masked by `markup`; the resolver and the link text
// see the target with its markup restored.
void inner_link_transform(std::string& text, const MdRenderOptions& options, const MaskedMarkup& markup);

// A leading "{attrs}" list: removed from the text (every occurrence of it), its attributes
// set on the element with "data-extra" naming them.
void block_transform(std::string& text, utils::html::Node& element);

// The first match of `re` in `text` whose "cont" group parses as an attribute list: the
// match's span and the list's attributes; none when there is no match or it does not parse.
struct FoundAttrList {
    std::size_t start, end;
    std::map<std::string, std::string> attrs;
};
std::optional<FoundAttrList> find_attr_list(const temra::regex::Regex& re, std::string_view text);

// Sets the attributes of a parsed list on the element, then "data-extra" to their names
// joined with ",".
void apply_attrs(utils::html::Node& element, const std::map<std::string, std::string>& attrs);

}  // namespace sorvik_markdown
