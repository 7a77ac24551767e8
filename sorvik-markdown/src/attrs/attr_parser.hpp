#pragma once
// The attribute-list grammar: "{.note #tag id=x title=\"a b\"}" bodies and inline sections
// "{attrs}#text#". PEG semantics by recursive descent: ordered choice, greedy repetition
// that never gives back, all-or-nothing sequences; blanks only where the grammar admits
// them. In particular a repetition step starts with the optional comma, so a blank before
// a comma is accepted only right after the first item ("aa=1 , bb=2" parses,
// "aa=1, bb=2 ,cc=3" does not).
//
// Nodes: attrs(kv|tags..., EOI), attr(kv...), kv(ident[, double_quoted_string|compact_string]),
// tags(tag...), inline_sections(inline_section(attr, inline_content)).
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "sorvik-markdown/src/syntax_node.hpp"

namespace sorvik_markdown {

class MdAttrParser {
public:
    // The whole input (the text between a pair of braces) as one attribute list.
    static std::expected<SyntaxNode, SyntaxError> parse_attrs_rule(std::string_view input);
    // One inline section at the start of the input; the rest is not examined.
    static std::expected<SyntaxNode, SyntaxError> parse_inline_sections(std::string_view input);
};

// HTML attributes of one `attrs` or `attr` node: plain key=value pairs, "class" from
// ".word"s, "data-tags" from "#word"s, and "style" from the shorthand words (pa, px, py,
// wh, font, color, corner, bgcolor, ul/underline, inline/block, tl/tc/tr) sorted by
// property. The map is ordered by name (byte order).
std::map<std::string, std::string> parse_attrs(const SyntaxNode& node);

// name="value", the value written as it is.
std::string attr_text(std::string_view name, std::string_view value);

}  // namespace sorvik_markdown
