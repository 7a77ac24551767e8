// The values of literals, built with the tree.
#include <nlohmann/json.hpp>

#include "template-engine/src/tree/ast.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::ast {

LiteralValue LiteralValue::of(const ExprVal& v) {
    using Json = nlohmann::json;
    switch (v.kind()) {
        case ExprKind::String:
            return {std::make_shared<const Json>(v.as_string())};
        case ExprKind::Int:
            return {std::make_shared<const Json>(value::make_integer(v.as_int()))};
        case ExprKind::Float:
            return {std::make_shared<const Json>(v.as_float())};
        case ExprKind::Bool:
            return {std::make_shared<const Json>(v.as_bool())};
        default:
            return {};
    }
}

}  // namespace temra::ast
