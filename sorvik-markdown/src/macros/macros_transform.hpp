#pragma once
// Macro paragraphs on the rendered HTML: "<p>{{ ns::name(...) }}</p>", optionally with
// one attribute-list line ("{.wide}\n") before the call.
#include <string>

#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown::macros {

// Replaces each macro paragraph by the macro handler's answer. A call that does not parse,
// or that the handler answers with nothing, stays as written; without a handler nothing
// changes. An answer that starts with "<table>" keeps the attribute-list line as a
// paragraph of its own before it, so the list reaches the table.
void macros_transform(std::string& html, const MdRenderOptions& options);

}  // namespace sorvik_markdown::macros
