#pragma once
// The tree builder: turns the grammar's spans of one template into its node list, or
// into the engine error of kind Msg holding the syntax report.
#include <string>
#include <string_view>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace temra::parser {

// The node list of a whole template (before the whitespace pass), or an Error.
Result<ast::NodeList> parse(std::string_view source);

// One expression as an output tag would hold it (developer tools and tests).
Result<ast::Expr> parse_expression(std::string_view source);

// The text of a string literal without its delimiter character (the first character);
// no escapes are processed.
std::string replace_string_markers(std::string_view text);

}  // namespace temra::parser
