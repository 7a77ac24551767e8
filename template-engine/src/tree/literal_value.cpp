// The values of literals, built with the tree.
#include <nlohmann/json.hpp>

#include "template-engine/src/tree/ast.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::ast {

// Computes the JSON value of a literal once and holds it behind a shared pointer to const. Scalars
// convert directly; an array copies the values already stored in its items, so those must be
// filled in first. Other kinds give an empty LiteralValue.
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
        case ExprKind::Array: {
            Json::array_t items;
            bool holds_text = false;
            for (const Expr& item : v.as_array()) {
                ExprKind k = item.val.kind();
                bool scalar = k == ExprKind::String || k == ExprKind::Int || k == ExprKind::Float || k == ExprKind::Bool;
                // One unsuitable item empties the whole result: `[1, x]` has no literal value, nor
                // does a nested array. An empty array passes and yields `[]`.
                if (!scalar || item.negated || !item.filters.empty() || !item.literal.value) return {};
                holds_text = holds_text || k == ExprKind::String;
                items.push_back(*item.literal.value);
            }
            return {std::make_shared<const Json>(std::move(items)), holds_text};
        }
        default:
            return {};
    }
}

}  // namespace temra::ast
