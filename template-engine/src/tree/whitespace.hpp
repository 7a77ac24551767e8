#pragma once
// The whitespace-control pass: applies the "-" marks of the tags once, right after
// parsing, by trimming the neighbouring Text nodes (and the text of Raw blocks), in every
// body, recursively.
#include <optional>
#include <string>
#include <string_view>

#include "template-engine/src/tree/ast.hpp"

namespace temra::whitespace {

// `outer` are the marks of the tags that enclose the list: trim_before trims the start
// of the list (the opening tag ended in "-%}"), trim_after its end (the closing tag
// began with "{%-"). Never fails.
ast::NodeList remove_whitespace(ast::NodeList nodes, std::optional<ast::WS> outer);

}  // namespace temra::whitespace
