#pragma once
// A readable dump of a node list, one node per line, bodies indented by two blanks.
// Used by the developer tool and by tests to compare trees compactly. Marks print as
// two characters, "-" for a set flag and "." otherwise: ws=-. is trim_before alone.
#include <functional>
#include <string>

#include "template-engine/src/tree/ast.hpp"

namespace temra::ast {

// Expressions print through `expr_text` (their debug text unless given).
using ExprText = std::function<std::string(const Expr&)>;
std::string tree_text(const NodeList& nodes, const ExprText& expr_text = {});
std::string ws_text(WS ws);

}  // namespace temra::ast
