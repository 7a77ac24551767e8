// Full expressions: values with filters, string concatenations, arrays, arithmetic over
// filtered values, one comparison, "not", membership and chains of "and" / "or".
#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/tree/climber.hpp"
#include "template-engine/src/try.hpp"

namespace temra::parser {

using namespace temra::ast;

namespace {

// Appends the filter of a `filter` pair to an expression.
Result<void> add_filter(Pair p, std::vector<FunctionCall>& filters) {
    // The filter goes to the end of the list, so filters keep the order in which they were
    // written. One that fails to parse is handed back as an error and leaves the list as it was.
    auto f = TEMRA_TRY(parse_filter(p));
    filters.push_back(std::move(f));
    return {};
}

// Neighbouring string literals are joined while the tree is built: they gather in `pending` and
// become one part when a number, a variable or a call interrupts them. The operands "a", "b", 1,
// "c" give the three parts "ab", 1 and "c".
Result<ExprVal> parse_string_concat(Pair pair) {
    std::string pending;
    std::vector<ExprVal> parts;
    auto flush = [&] {
        // Two non-string operands in a row, or only empty strings before one, leave nothing
        // pending, and no empty part is added for them.
        if (!pending.empty()) {
            parts.push_back(ExprVal::string(std::move(pending)));
            // A moved-from string has an unspecified content, so it is emptied before the next run
            // of literals is added to it.
            pending.clear();
        }
    };
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::string: pending += replace_string_markers(p.text()); break;
            case Rule::int_: {
                flush();
                auto v = TEMRA_TRY(parse_int_literal(p.text()));
                parts.push_back(ExprVal::integer(v));
                break;
            }
            case Rule::float_: {
                flush();
                auto v = TEMRA_TRY(parse_float_literal(p.text()));
                parts.push_back(ExprVal::floating(v));
                break;
            }
            case Rule::dotted_square_bracket_ident:
                flush();
                parts.push_back(ExprVal::ident(std::string(p.text())));
                break;
            case Rule::fn_call: {
                flush();
                auto f = TEMRA_TRY(parse_fn_call(p));
                parts.push_back(ExprVal::function_call(std::move(f)));
                break;
            }
            default:
                unreachable(fmt::format("Got {} {} in parse_string_concat", rule_name(p.rule()), debug::quote(p.text())));
        }
    }
    // No parts means that nothing but string literals was seen, and the result is a plain string
    // rather than a concatenation. This must be tested before the last flush, which would turn the
    // pending text into a part.
    if (parts.empty()) return ExprVal::string(std::move(pending));
    flush();
    return ExprVal::string_concat(StringConcat{std::move(parts)});
}

// The container pair wraps a single child, so the first one decides the result and the loop does
// not go round again.
Result<Expr> parse_in_condition_container(Pair pair) {
    for (Pair p : pair.children()) {
        switch (p.rule()) {
            case Rule::dotted_square_bracket_ident: return Expr(ExprVal::ident(std::string(p.text())));
            case Rule::string_expr_filter: return parse_string_expr_with_filters(p);
            case Rule::array_filter: return parse_array_with_filters(p);
            default: unreachable(fmt::format("unexpected {} rule in parse_in_condition_container", rule_name(p.rule())));
        }
    }
    unreachable("an `in` condition without its container");
}

// The sides are told apart by rule, not by position: the `in_cond_container` child is the right
// side and a value with filters is the left. A "not" found here is stored in the In node itself,
// while one that precedes the whole condition is handled by parse_logic_val.
Result<Expr> parse_in_condition(Pair pair) {
    std::optional<Expr> lhs, rhs;
    bool negated = false;
    for (Pair p : pair.children()) {
        // Only a placeholder, since a Result<Expr> has to start with some value. Each case either
        // overwrites it or leaves the round with `continue`, so the false is not stored as a side.
        Result<Expr> side = Expr(ExprVal::boolean(false));
        switch (p.rule()) {
            case Rule::basic_expr_filter: side = parse_basic_expr_with_filters(p); break;
            case Rule::string_expr_filter: side = parse_string_expr_with_filters(p); break;
            case Rule::op_not: negated = true; continue;
            case Rule::in_cond_container: side = parse_in_condition_container(p); break;
            default: unreachable(fmt::format("unexpected {} rule in parse_in_condition", rule_name(p.rule())));
        }
        if (!side) return std::unexpected(std::move(side.error()));
        (p.rule() == Rule::in_cond_container ? rhs : lhs) = std::move(*side);
    }
    if (!lhs || !rhs) unreachable("an `in` condition without its two sides");
    return Expr(ExprVal::in(In{std::move(*lhs), std::move(*rhs), negated}));
}

LogicOp comparison_op(Rule r) {
    switch (r) {
        case Rule::op_lt: return LogicOp::Lt;
        case Rule::op_lte: return LogicOp::Lte;
        case Rule::op_gt: return LogicOp::Gt;
        case Rule::op_gte: return LogicOp::Gte;
        case Rule::op_eq: return LogicOp::Eq;
        case Rule::op_ineq: return LogicOp::NotEq;
        default: unreachable("not supposed to get there (infix of comparison_expression)!");
    }
}

MathOp arithmetic_op(Rule r) {
    switch (r) {
        case Rule::op_plus: return MathOp::Add;
        case Rule::op_minus: return MathOp::Sub;
        case Rule::op_times: return MathOp::Mul;
        case Rule::op_slash: return MathOp::Div;
        case Rule::op_modulo: return MathOp::Modulo;
        default: unreachable("not supposed to get there (infix of comparison_val)!");
    }
}

// A value followed by its filters. `value_of` builds the value from a child that is not a
// filter, or gives nullopt for a child rule that cannot stand there.
template <class ValueOf>
Result<Expr> parse_filtered(Pair pair, std::string_view what, ValueOf value_of) {
    // The value and its filters are collected separately because the Expr can only be built once
    // both are known.
    std::optional<ExprVal> value;
    std::vector<FunctionCall> filters;
    for (Pair p : pair.children()) {
        if (p.rule() == Rule::filter) {
            if (auto r = add_filter(p, filters); !r) return std::unexpected(std::move(r.error()));
            continue;
        }
        // Two layers of failure: an empty optional means a child rule that does not belong here,
        // which is a mismatch with the grammar, while an error inside the Result comes from the
        // template and goes back to the caller. Hence the double dereference when the value is
        // taken out.
        std::optional<Result<ExprVal>> v = value_of(p);
        if (!v) unreachable(fmt::format("unexpected {} rule in {}", rule_name(p.rule()), what));
        if (!*v) return std::unexpected(std::move(v->error()));
        value = std::move(**v);
    }
    if (!value) unreachable(fmt::format("{} without its value", what));
    return Expr(std::move(*value), false, std::move(filters));
}

}  // namespace

// Gives nullopt for other rules instead of stopping, so that the output tag and the set tag can
// each report the unexpected rule under their own name.
std::optional<Result<Expr>> parse_value_pair(Pair pair) {
    switch (pair.rule()) {
        case Rule::logic_expr: return parse_logic_expr(pair);
        case Rule::array_filter: return parse_array_with_filters(pair);
        default: return std::nullopt;
    }
}

Result<Expr> parse_basic_expr_with_filters(Pair pair) {
    return parse_filtered(pair, "parse_basic_expr_with_filters", [](Pair p) -> std::optional<Result<ExprVal>> {
        if (p.rule() != Rule::basic_expr) return std::nullopt;
        return parse_basic_expression(p);
    });
}

Result<Expr> parse_string_expr_with_filters(Pair pair) {
    return parse_filtered(pair, "parse_string_expr_with_filters", [](Pair p) -> std::optional<Result<ExprVal>> {
        switch (p.rule()) {
            case Rule::string: return Result<ExprVal>(ExprVal::string(replace_string_markers(p.text())));
            case Rule::string_concat: return parse_string_concat(p);
            default: return std::nullopt;
        }
    });
}

Result<Expr> parse_array_with_filters(Pair pair) {
    return parse_filtered(pair, "parse_array_with_filters", [](Pair p) -> std::optional<Result<ExprVal>> {
        if (p.rule() != Rule::array) return std::nullopt;
        return parse_array(p);
    });
}

// Elements are built by parse_logic_val, so an element may carry "not", a comparison or a
// membership test. An array without elements gives an empty list, and the first element that fails
// ends the whole array.
Result<ExprVal> parse_array(Pair pair) {
    std::vector<Expr> items;
    for (Pair p : pair.children()) {
        if (p.rule() != Rule::logic_val) unreachable(fmt::format("unexpected {} rule in parse_array", rule_name(p.rule())));
        auto item = TEMRA_TRY(parse_logic_val(p));
        items.push_back(std::move(item));
    }
    return ExprVal::array(std::move(items));
}

// Calls itself for the operands: a `basic_expr_filter` ends the recursion, and a nested
// `comparison_val` is climbed in its turn. How tightly the operators bind is decided by
// math_climber(); the second callback only joins two finished sides.
Result<Expr> parse_comparison_val(Pair pair) {
    switch (pair.rule()) {
        case Rule::basic_expr_filter: return parse_basic_expr_with_filters(pair);
        case Rule::comparison_val:
            return climb<Expr>(
                math_climber(), pair, [](Pair p) { return parse_comparison_val(p); },
                [](Expr lhs, Pair op, Expr rhs) {
                    // Both sides are moved because copying an expression also copies the operands
                    // boxed inside it. In a chain whose left side grows with each operator, copies
                    // would repeat that work at each step.
                    return Expr(ExprVal::math(MathExpr{std::move(lhs), std::move(rhs), arithmetic_op(op.rule())}));
                });
        default: unreachable(fmt::format("unexpected {} rule in parse_comparison_val", rule_name(pair.rule())));
    }
}

// The same scheme as parse_comparison_val one level up: operands are strings with filters or
// arithmetic values, and the comparison operator joins them into a logic node.
Result<Expr> parse_comparison_expression(Pair pair) {
    switch (pair.rule()) {
        case Rule::string_expr_filter: return parse_string_expr_with_filters(pair);
        case Rule::comparison_val: return parse_comparison_val(pair);
        case Rule::comparison_expr:
            return climb<Expr>(
                comparison_expr_climber(), pair, [](Pair p) { return parse_comparison_expression(p); },
                [](Expr lhs, Pair op, Expr rhs) {
                    return Expr(ExprVal::logic(LogicExpr{std::move(lhs), std::move(rhs), comparison_op(op.rule())}));
                });
        default:
            unreachable(fmt::format("unexpected {} rule in parse_comparison_expression", rule_name(pair.rule())));
    }
}

// The "not" is only remembered when it is met, because there is no expression yet to mark. The
// flag is set on the finished value after the loop.
Result<Expr> parse_logic_val(Pair pair) {
    bool negated = false;
    std::optional<Expr> value;
    for (Pair p : pair.children()) {
        Result<Expr> v = Expr(ExprVal::boolean(false));
        switch (p.rule()) {
            case Rule::op_not: negated = true; continue;
            case Rule::comparison_expr: v = parse_comparison_expression(p); break;
            case Rule::in_cond: v = parse_in_condition(p); break;
            default: unreachable(fmt::format("unexpected {} rule in parse_logic_val", rule_name(p.rule())));
        }
        if (!v) return std::unexpected(std::move(v.error()));
        value = std::move(*v);
    }
    if (!value) unreachable("a logic value without its value");
    value->negated = negated;
    // The explicit move is needed: `value` is an optional, and returning `*value` as it stands
    // would copy the expression.
    return std::move(*value);
}

Result<Expr> parse_logic_expr(Pair pair) {
    // Tested before any work, and again for each operand, since the climb below comes back through
    // this function. Very deep nesting then ends in an ordinary error result instead of exhausting
    // the stack.
    if (stack_nearly_full()) return std::unexpected(stack_full_error());
    switch (pair.rule()) {
        case Rule::logic_val: return parse_logic_val(pair);
        case Rule::logic_expr:
            return climb<Expr>(
                logic_expr_climber(), pair, [](Pair p) { return parse_logic_expr(p); },
                [](Expr lhs, Pair op, Expr rhs) {
                    // The comma expression is there for its type: it makes the last arm a LogicOp
                    // like the other two. Its value is not used, as `unreachable` does not come
                    // back.
                    LogicOp logic_op = op.rule() == Rule::op_and  ? LogicOp::And
                                       : op.rule() == Rule::op_or ? LogicOp::Or
                                                                  : (unreachable("not supposed to get there (infix of logic_expression)!"), LogicOp::Or);
                    return Expr(ExprVal::logic(LogicExpr{std::move(lhs), std::move(rhs), logic_op}));
                });
        default: unreachable(fmt::format("unexpected {} rule in parse_logic_expr", rule_name(pair.rule())));
    }
}

}  // namespace temra::parser
