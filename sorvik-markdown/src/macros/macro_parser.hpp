#pragma once
// The macro-call grammar: "ns::name(key=value, ...)" between the double braces of a macro
// paragraph. Blanks may stand around every token and around the whole call; values are
// true/false, quoted strings ("", '' or ``, no escapes), floats ("-1.5": digits on both
// sides of the dot) and integers without leading zeros, tried in that order.
//
// Nodes: template(macro_call(ident, ident, kwarg(ident, boolean|string|float|int)...), EOI).
#include <expected>
#include <string_view>

#include "base/src/error.hpp"
#include "sorvik-markdown/src/macros/macro_context.hpp"
#include "sorvik-markdown/src/syntax_node.hpp"

namespace sorvik_markdown::macros {

class MdMacroParser {
public:
    // The entire input as one call.
    static std::expected<SyntaxNode, SyntaxError> parse_template(std::string_view input);
};

// The call as a MacroContext. Fails with "parse input failed" (cause: where the grammar
// stopped) or "invalid number" (an integer outside the signed 64-bit range); a float too
// large for a double becomes null.
utils::Result<MacroContext> parse_macro(std::string_view text);

}  // namespace sorvik_markdown::macros
