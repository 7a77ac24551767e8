#pragma once
// Text-level helpers on rendered HTML.
#include <string>
#include <string_view>

namespace sorvik_markdown {

// Turns every "&quot;" outside tags back into a plain double quote, so the attribute-list
// and macro syntaxes see raw quotes; inside a start or end tag (attribute values) the
// escape stays, which keeps a title such as "say &quot;hi&quot;" well-formed.
std::string unescape_text_quotes(std::string_view html);


}  // namespace sorvik_markdown
