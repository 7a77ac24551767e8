// Conditions, comparisons, membership, tests and the numbers of arithmetic.
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/renderer/processor.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/utils.hpp"
#include "template-engine/src/value/value.hpp"
#include "template-engine/src/try.hpp"

namespace temra {

// Reduces template expressions to a truth value or to a number. eval_as_bool chooses by the kind
// of expression and hands comparisons, membership and tests to helpers that call back for their
// operands, so the calls recurse along the expression tree. Numbers travel as an optional in which
// empty stands for NaN, while an operand that is not a number is an error. Errors normally pass to
// the caller; one exception is an identifier used as a condition, whose failure counts as false
// unless depth_exceeded_ is set. Before that false is returned, frames and blocks left open by the
// failed evaluation are dropped.
Result<bool> Processor::eval_as_bool(const ast::Expr& expr) {
    if (auto room = check_stack_room(); !room) return std::unexpected(std::move(room.error()));
    using K = ast::ExprKind;
    const ast::ExprVal& val = expr.val;
    bool truth = false;
    switch (val.kind()) {
        case K::String:
            truth = !val.as_string().empty();
            break;
        case K::Int:
        case K::Float:
        // NaN arrives as an empty optional and counts as false, just like 0 and 0.0.
        case K::Math: {
            auto n = TEMRA_TRY(eval_as_number(val));
            truth = n.has_value() && n->to_f64() != 0.0;
            break;
        }
        case K::Bool:
            truth = val.as_bool();
            break;
        case K::Ident: {
            // A plain variable found at once: its truthiness (escaping with escape_html keeps
            // empty texts empty and others not).
            if (expr.filters.empty() && (!should_escape_ || temra_.escape_fn() == &escape_html)) {
                // The inequality acts as an exclusive or: a truthy value with negation gives true
                // != true, so false. When the quick lookup fails, control falls through to the
                // full evaluation below.
                if (Val v; quick_lookup(val.as_path(), v)) return expr.negated != value::is_truthy(v.get());
            }
            // Negation is part of the evaluated value; any failure counts as false, except
            // a nesting limit: it fails the render (swallowed, a condition that recurses twice
            // per level would run for 2^128 calls).
            bool escape = false;
            // Includes, macro calls, loops and blocks pop their entries on success but not on
            // failure. The two heights are noted here so that a swallowed failure can restore
            // them; otherwise later nodes would render against a stale frame or block.
            size_t frames = call_stack_.size(), blocks = block_stack_.size();
            Result<Val> v = eval_unescaped(expr, escape);
            if (!v) {
                if (depth_exceeded_) return std::unexpected(std::move(v.error()));
                call_stack_.truncate_to(frames);
                block_stack_.resize(blocks);
                return false;
            }
            // With another escape function a non-empty text could be escaped to an empty one, so
            // the truth is taken from the escaped result. The escape flag implies that the value
            // is a text, which is why the pointer is used without a null check.
            if (escape && temra_.escape_fn() != &escape_html) {
                return !temra_.escape_fn()(*v->get().get_ptr<const Json::string_t*>()).empty();
            }
            return value::is_truthy(v->get());  // escape_html keeps empty texts empty and others not
        }
        case K::Logic: {
            Result<bool> b = eval_logic(val.as_logic());
            if (!b) return b;
            truth = *b;
            break;
        }
        case K::Test: {
            Result<bool> b = eval_test(val.as_test());
            if (!b) return b;
            truth = *b;
            break;
        }
        case K::In: {
            Result<bool> b = eval_in_condition(val.as_in());
            if (!b) return b;
            truth = *b;
            break;
        }
        case K::MacroCall: {
            std::string buf;
            // The macro is rendered into a scratch buffer and its output thrown away; just whether
            // it wrote something counts. Unlike a failing identifier, a failing macro call ends
            // the condition with its error.
            if (Result<void> r = eval_macro_call(val.as_macro_call(), buf); !r) {
                return std::unexpected(std::move(r.error()));
            }
            truth = !buf.empty();
            break;
        }
        case K::FunctionCall: {
            const ast::FunctionCall& call = val.as_function_call();
            bool mark = false;
            auto r = TEMRA_TRY(eval_temra_fn_call(call, mark));
            // No truthiness is applied to function results: a function returning 1 or a text is an
            // error here, even though the same value in a variable would be accepted.
            if (!r.is_boolean()) {
                return std::unexpected(Error::msg(fmt::format(
                    "Function `{}` was used in a logic operation but is not returning a bool", call.name)));
            }
            truth = r.get<bool>();
            break;
        }
        case K::StringConcat: {
            bool escape = false;
            Result<Val> v = eval_unescaped(expr, escape, false);
            if (!v) return std::unexpected(std::move(v.error()));
            truth = value::is_truthy(v->get());
            break;
        }
        case K::Array:
            defect("an array used as a condition");
    }
    // Kinds that only set truth get their negation here, so a negated 0 goes from false to true.
    // The identifier branch returns earlier because its negation is already accounted for, and
    // passing through here would apply it twice.
    return expr.negated ? !truth : truth;
}

// Filters and negation can change what an operand evaluates to, so either one rules out the
// numeric shortcut in eval_logic. Identifiers and function calls are left out as well, since their
// type is known only once they are evaluated.
bool Processor::is_number_operand(const ast::Expr& expr) {
    using K = ast::ExprKind;
    if (!expr.filters.empty() || expr.negated) return false;
    K k = expr.val.kind();
    return k == K::Int || k == K::Float || k == K::Math;
}

Result<std::optional<Num>> Processor::eval_number_operand(const ast::Expr& expr) {
    // The same checks and failures as evaluating the operand as a value.
    if (auto room = check_stack_room(); !room) return std::unexpected(std::move(room.error()));
    const ast::ExprVal& val = expr.val;
    // Literals are returned directly; what remains under the is_number_operand precondition is
    // arithmetic, which may yield an empty optional for NaN.
    if (val.is(ast::ExprKind::Int)) return Num::from_i64(val.as_int());
    if (val.is(ast::ExprKind::Float)) return Num::from_f64(val.as_float());
    Result<std::optional<Num>> n = eval_as_number(val);
    // The failure is rebuilt as a plain message from its display text, so that it looks the same
    // as one from evaluating the operand as a value.
    if (!n) return std::unexpected(Error::msg(n.error().display()));
    return n;
}

Result<bool> Processor::eval_logic(const ast::LogicExpr& logic) {
    using Op = ast::LogicOp;
    switch (logic.op) {
        case Op::And: {
            Result<bool> l = eval_as_bool(*logic.lhs);
            // An error and a false left side are both final, so either is returned as it stands
            // and the right side is not evaluated. Or works the same way with a true left side.
            if (!l || !*l) return l;
            return eval_as_bool(*logic.rhs);
        }
        case Op::Or: {
            Result<bool> l = eval_as_bool(*logic.lhs);
            if (!l || *l) return l;
            return eval_as_bool(*logic.rhs);
        }
        case Op::Gt:
        case Op::Gte:
        case Op::Lt:
        case Op::Lte: {
            // Both sides must be numbers, so ordering two texts is an error. The left side is
            // converted first, and its error hides one on the right.
            auto l = TEMRA_TRY(eval_expr_as_number(*logic.lhs));
            auto r = TEMRA_TRY(eval_expr_as_number(*logic.rhs));
            // An ordering with NaN on either side fails the evaluation, whereas equality below
            // gives NaN a defined result.
            if (!l || !r) return std::unexpected(Error::msg("Comparison to NaN"));
            double a = l->to_f64(), b = r->to_f64();
            switch (logic.op) {
                case Op::Gt: return a > b;
                case Op::Gte: return a >= b;
                case Op::Lt: return a < b;
                default: return a <= b;
            }
        }
        case Op::Eq:
        case Op::NotEq: {
            if (is_number_operand(*logic.lhs) && is_number_operand(*logic.rhs)) {
                // Both sides are numbers or NaN: compared as the values they would become
                // (NaN is the text "NaN", equal only to itself, and a number against a text
                // compares false for both operators).
                auto l = TEMRA_TRY(eval_number_operand(*logic.lhs));
                auto r = TEMRA_TRY(eval_number_operand(*logic.rhs));
                // One side being NaN gives false even for the not-equal operator, so this has to
                // return before the result is inverted.
                if (l.has_value() != r.has_value()) return false;
                // Both sides are now empty or both present. Two NaN operands count as equal
                // without being dereferenced; otherwise the values meet as doubles, so 1 and 1.0
                // are equal.
                bool eq = !l || l->to_f64() == r->to_f64();
                return logic.op == Op::Eq ? eq : !eq;
            }
            bool l_escaped = false, r_escaped = false;
            auto l = TEMRA_TRY(eval_operand(*logic.lhs, l_escaped));
            auto r = TEMRA_TRY(eval_operand(*logic.rhs, r_escaped));
            const Json& a = l.get();
            const Json& b = r.get();
            // A number against anything else is false for both operators: 1 == "1" and 1 != "1"
            // both give false. The early return keeps the inversion at the end from turning the
            // second into true.
            if (a.is_number() != b.is_number()) return false;
            bool eq = false;
            if (a.is_number()) {
                eq = *value::as_f64(a) == *value::as_f64(b);
            } else if (l_escaped != r_escaped) {
                // One text compares as escaped, the other as it is.
                const auto* escaped = (l_escaped ? a : b).get_ptr<const Json::string_t*>();
                // The side that is not escaped may hold something other than a text, such as a
                // boolean or an array. The pointer is then null and the two count as unequal.
                const auto* plain = (l_escaped ? b : a).get_ptr<const Json::string_t*>();
                eq = plain && value::escapes_to_html(*escaped, *plain);
            } else {
                // escape_html maps different texts to different texts: two escaped texts are
                // equal exactly when the texts are.
                eq = value::json_equal(a, b);
            }
            return logic.op == Op::Eq ? eq : !eq;
        }
    }
    return false;
}

// Prepares one side of an equality. With escape_html the value stays unescaped and the flag
// records that it would have been escaped, which lets eval_logic compare without building escaped
// copies. Other escape functions may map different texts to the same result, so there the
// evaluated expression is compared and the flag stays false.
Result<Val> Processor::eval_operand(const ast::Expr& expr, bool& escaped) {
    escaped = false;
    if (temra_.escape_fn() != &escape_html) return eval_expression(expr);
    if (auto room = check_stack_room(); !room) return std::unexpected(std::move(room.error()));
    return eval_unescaped(expr, escaped);
}

// Both sides are evaluated without escaping, so a needle containing < or & matches the raw text.
// The container's type decides the meaning: substring for a text, equal element for an array, key
// for an object.
Result<bool> Processor::eval_in_condition(const ast::In& in) {
    auto l = TEMRA_TRY(eval_no_escape(*in.lhs));
    auto r = TEMRA_TRY(eval_no_escape(*in.rhs));
    const Json& needle = l.get();
    const Json& container = r.get();
    bool found = false;
    if (const auto* s = container.get_ptr<const Json::string_t*>()) {
        const auto* n = needle.get_ptr<const Json::string_t*>();
        if (!n) {
            return std::unexpected(Error::msg(fmt::format("Tried to check if {} is in a string, but it isn't a string",
                                                          value::debug_text(needle))));
        }
        // An empty needle is contained in every text, the empty one included.
        found = n->empty() || s->find(*n) != std::string::npos;
    } else if (const auto* arr = container.get_ptr<const Json::array_t*>()) {
        // Elements are compared with json_equal instead of the equality rules of eval_logic, and a
        // needle of any type is allowed. An empty array contains nothing.
        for (const Json& item : *arr) {
            if (value::json_equal(item, needle)) {
                found = true;
                break;
            }
        }
    } else if (const auto* obj = container.get_ptr<const Json::object_t*>()) {
        const auto* n = needle.get_ptr<const Json::string_t*>();
        if (!n) {
            return std::unexpected(Error::msg(fmt::format("Tried to check if {} is in a object, but it isn't a string",
                                                          value::debug_text(needle))));
        }
        // Only keys are searched; a needle that appears just as a value in the object is not
        // found.
        found = obj->contains(*n);
    } else {
        return std::unexpected(Error::msg("The `in` operator only supports strings, arrays and objects."));
    }
    // This negation belongs to the operator itself and comes before the one eval_as_bool applies
    // to the whole expression. With "a" in "cat", found is true, the negated operator gives false,
    // and an outer negation makes it true again.
    return in.negated ? !found : found;
}

const Test* Processor::find_test(const ast::Test& test) const {
    // The pointer bound to the node counts only while its stamp equals that of the current
    // registry. With any other stamp it may refer to a different set of tests, so the name is
    // looked up again.
    if (test.binding.stamp == temra_.registry_stamp()) return static_cast<const Test*>(test.binding.target);
    return temra_.get_test(test.name);
}

Result<bool> Processor::eval_test(const ast::Test& test) {
    const Test* tester = find_test(test);
    if (!tester) return std::unexpected(Error(error_kind::TestNotFound{test.name}));
    ArgList args;
    args.reserve(test.args.size());
    for (const ast::Expr& arg : test.args) {
        Result<Val> v = eval_no_escape(arg);
        if (!v) return std::unexpected(Error::call_test(test.name, std::move(v.error())));
        // Arguments are stored as owned values, so the list does not depend on the evaluated
        // results they came from.
        args.push_back(std::move(*v).into_owned());
    }
    // A failed lookup is not an error here: the tester receives null and can answer for a variable
    // that does not exist. The result is held in a local so that the pointer stays valid during
    // the call.
    Result<Val> tested = lookup_ident(test.ident);
    Result<bool> r = tester->test(tested ? &tested->get() : nullptr, args);
    if (!r) return std::unexpected(Error::call_test(test.name, std::move(r.error())));
    return test.negated ? !*r : *r;
}

Result<std::optional<Num>> Processor::eval_expr_as_number(const ast::Expr& expr) {
    // Without filters the value goes straight to the numeric path, which keeps NaN as an empty
    // optional. With filters the whole expression has to be evaluated first, and its result must
    // convert to a number.
    if (expr.filters.empty()) return eval_as_number(expr.val);
    Result<Val> v = eval_expression(expr);
    if (!v) return std::unexpected(std::move(v.error()));
    if (auto n = Num::from_json(v->get())) return n;
    return std::unexpected(Error::msg("Tried to do math with an expression not resulting in a number"));
}

// There are three outcomes: a number, an empty optional for NaN, or an error for an operand that
// cannot take part in arithmetic. Callers have to check the error before they look at the
// optional.
Result<std::optional<Num>> Processor::eval_as_number(const ast::ExprVal& val) {
    if (auto room = check_stack_room(); !room) return std::unexpected(std::move(room.error()));
    using K = ast::ExprKind;
    switch (val.kind()) {
        case K::Int:
            return Num::from_i64(val.as_int());
        case K::Float:
            return Num::from_f64(val.as_float());
        case K::Ident: {
            Result<Val> v = lookup_ident(val.as_path());
            if (!v) return std::unexpected(std::move(v.error()));
            if (auto n = Num::from_json(v->get())) return n;
            return std::unexpected(Error::msg(
                fmt::format("Variable `{}` was used in a math operation but is not a number", val.as_ident())));
        }
        case K::FunctionCall: {
            const ast::FunctionCall& call = val.as_function_call();
            bool mark = false;
            auto r = TEMRA_TRY(eval_temra_fn_call(call, mark));
            if (auto n = Num::from_json(r)) return n;
            return std::unexpected(Error::msg(
                fmt::format("Function `{}` was used in a math operation but is not returning a number", call.name)));
        }
        case K::Math: {
            const ast::MathExpr& m = val.as_math();
            Result<std::optional<Num>> l = eval_expr_as_number(*m.lhs);
            if (!l) return l;
            Result<std::optional<Num>> r = eval_expr_as_number(*m.rhs);
            if (!r) return r;
            // NaN spreads: one empty operand makes the result empty without calling apply_math.
            // Both sides are evaluated before this check, so an error on the right still wins over
            // NaN on the left.
            if (!*l || !*r) return std::optional<Num>();
            return apply_math(m, **l, **r);
        }
        // From here on the kind alone settles the failure and nothing is evaluated: a text literal
        // like "12" is not parsed as a number, and a macro is not rendered.
        case K::String:
            return std::unexpected(Error::msg(fmt::format("Tried to do math with a string: `{}`", val.as_string())));
        case K::Bool:
            return std::unexpected(
                Error::msg(fmt::format("Tried to do math with a boolean: `{}`", val.as_bool() ? "true" : "false")));
        case K::StringConcat:
            return std::unexpected(Error::msg("Tried to do math with a string concatenation: " +
                                              val.as_string_concat().to_template_string()));
        case K::Test:
            return std::unexpected(Error::msg("Tried to do math with a test: " + val.as_test().name));
        case K::MacroCall: {
            const ast::MacroCall& call = val.as_macro_call();
            return std::unexpected(
                Error::msg(fmt::format("Tried to do math with a macro call: `{}::{}`", call.ns, call.name)));
        }
        case K::Logic:
        case K::In:
        case K::Array:
            defect("a logic, membership or array value used in arithmetic");
    }
    defect("expression kind");
}

}  // namespace temra
