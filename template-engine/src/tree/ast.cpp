/*
 * Compares syntax trees and writes them as text. The debug_text overloads call one another down
 * the tree: an expression prints its value, the value prints the payload of its kind, and a
 * payload prints its operands, until literals and identifiers end the descent. The text leaves out
 * call bindings and prebuilt literals, so it stays the same when a template set binds its calls.
 */
#include "template-engine/src/tree/ast.hpp"

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace temra::ast {

// Equality compares the whole tree, member by member.
bool FunctionCall::operator==(const FunctionCall&) const = default;
// Defaulted here and not in the header because many of these types are declared there before Expr
// or Node, which they hold, is complete.
bool MathExpr::operator==(const MathExpr&) const = default;
bool LogicExpr::operator==(const LogicExpr&) const = default;
bool Test::operator==(const Test&) const = default;
bool MacroCall::operator==(const MacroCall&) const = default;
bool StringConcat::operator==(const StringConcat&) const = default;
bool In::operator==(const In&) const = default;
// Kinds are compared before payloads, so Int 1 and Float 1.0 are unequal, and a Float holding NaN
// doesn't even equal itself.
bool ExprVal::operator==(const ExprVal&) const = default;
bool Expr::operator==(const Expr&) const = default;
bool Block::operator==(const Block&) const = default;
bool MacroDefinition::operator==(const MacroDefinition&) const = default;
bool FilterSection::operator==(const FilterSection&) const = default;
// A loop without an else part differs from one with an empty else part, since an absent optional
// is unequal to an empty list.
bool Forloop::operator==(const Forloop&) const = default;
bool IfBranch::operator==(const IfBranch&) const = default;
bool ElseBranch::operator==(const ElseBranch&) const = default;
bool If::operator==(const If&) const = default;
bool Assignment::operator==(const Assignment&) const = default;
// The trim marks are members too, so two tags that differ only in a dash are unequal.
bool nodes::VariableTag::operator==(const VariableTag&) const = default;
bool nodes::MacroDefinition::operator==(const MacroDefinition&) const = default;
bool nodes::SetTag::operator==(const SetTag&) const = default;
bool nodes::FilterSection::operator==(const FilterSection&) const = default;
bool nodes::Block::operator==(const Block&) const = default;
bool nodes::Forloop::operator==(const Forloop&) const = default;
bool nodes::If::operator==(const If&) const = default;
bool Node::operator==(const Node&) const = default;

std::string StringConcat::to_template_string() const {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += " ~ ";
        const ExprVal& v = values[i];
        // Text goes between single quotes without escaping, so the result is for reading, not for
        // parsing again. Integers, floats and function calls fall to the last branch: name ~ 'x' ~
        // 1 gives name ~ 'x' ~ unknown.
        if (v.is(ExprKind::String)) {
            out += '\'';
            out += v.as_string();
            out += '\'';
        } else if (v.is(ExprKind::Ident)) {
            out += v.as_ident();
        } else {
            out += "unknown";
        }
    }
    return out;
}

namespace {

// Calls `each` once per item, in order; an empty list gives []. Callers pass lambdas because
// debug_text is overloaded and its bare name couldn't be deduced as F.
template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& each) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += each(items[i]);
    }
    out += ']';
    return out;
}

// The map is sorted by name, so the text doesn't depend on the order in which the arguments were
// written. An argument without a name appears under the key __.
std::string args_text(const ArgMap& args) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : args) {
        if (!first) out += ", ";
        first = false;
        out += debug::quote(name);
        out += ": ";
        out += debug_text(value);
    }
    out += '}';
    return out;
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string debug_text(MathOp op) {
    switch (op) {
        case MathOp::Add: return "Add";
        case MathOp::Sub: return "Sub";
        case MathOp::Mul: return "Mul";
        case MathOp::Div: return "Div";
        case MathOp::Modulo: return "Modulo";
    }
    // Reached only by a value outside the enum. As the switch has no default case, compilers that
    // check for it can warn about an operator added without a name here.
    return "?";
}

std::string debug_text(LogicOp op) {
    switch (op) {
        case LogicOp::Gt: return "Gt";
        case LogicOp::Gte: return "Gte";
        case LogicOp::Lt: return "Lt";
        case LogicOp::Lte: return "Lte";
        case LogicOp::Eq: return "Eq";
        case LogicOp::NotEq: return "NotEq";
        case LogicOp::And: return "And";
        case LogicOp::Or: return "Or";
    }
    return "?";
}

std::string debug_text(const FunctionCall& f) {
    return fmt::format("FunctionCall {{ name: {}, args: {} }}", debug::quote(f.name), args_text(f.args));
}

std::string debug_text(const MathExpr& m) {
    return fmt::format("MathExpr {{ lhs: {}, rhs: {}, operator: {} }}", debug_text(*m.lhs), debug_text(*m.rhs),
                       debug_text(m.op));
}

std::string debug_text(const LogicExpr& l) {
    return fmt::format("LogicExpr {{ lhs: {}, rhs: {}, operator: {} }}", debug_text(*l.lhs), debug_text(*l.rhs),
                       debug_text(l.op));
}

std::string debug_text(const Test& t) {
    return fmt::format("Test {{ ident: {}, negated: {}, name: {}, args: {} }}", debug::quote(t.ident),
                       bool_text(t.negated), debug::quote(t.name),
                       list_text(t.args, [](const Expr& e) { return debug_text(e); }));
}

std::string debug_text(const MacroCall& m) {
    return fmt::format("MacroCall {{ namespace: {}, name: {}, args: {} }}", debug::quote(m.ns), debug::quote(m.name),
                       args_text(m.args));
}

std::string debug_text(const StringConcat& s) {
    return fmt::format("StringConcat {{ values: {} }}",
                       list_text(s.values, [](const ExprVal& v) { return debug_text(v); }));
}

std::string debug_text(const In& i) {
    return fmt::format("In {{ lhs: {}, rhs: {}, negated: {} }}", debug_text(*i.lhs), debug_text(*i.rhs),
                       bool_text(i.negated));
}

// Each case must use the accessor of its own kind, as a mismatched one throws
// std::bad_variant_access. Compound values print two layers, kind then payload: 1 ~ 2 gives
// StringConcat(StringConcat { values: [Int(1), Int(2)] }).
std::string debug_text(const ExprVal& v) {
    switch (v.kind()) {
        case ExprKind::String: return fmt::format("String({})", debug::quote(v.as_string()));
        case ExprKind::Int: return fmt::format("Int({})", v.as_int());
        case ExprKind::Float: return fmt::format("Float({})", debug::float_text(v.as_float()));
        case ExprKind::Bool: return fmt::format("Bool({})", bool_text(v.as_bool()));
        case ExprKind::Ident: return fmt::format("Ident({})", debug::quote(v.as_ident()));
        case ExprKind::Math: return fmt::format("Math({})", debug_text(v.as_math()));
        case ExprKind::Logic: return fmt::format("Logic({})", debug_text(v.as_logic()));
        case ExprKind::Test: return fmt::format("Test({})", debug_text(v.as_test()));
        case ExprKind::MacroCall: return fmt::format("MacroCall({})", debug_text(v.as_macro_call()));
        case ExprKind::FunctionCall: return fmt::format("FunctionCall({})", debug_text(v.as_function_call()));
        case ExprKind::Array:
            return fmt::format("Array({})", list_text(v.as_array(), [](const Expr& e) { return debug_text(e); }));
        case ExprKind::StringConcat: return fmt::format("StringConcat({})", debug_text(v.as_string_concat()));
        case ExprKind::In: return fmt::format("In({})", debug_text(v.as_in()));
    }
    return "?";
}

// Negation and filters are printed even when unused, so every expression shows the same three
// fields. Filters keep their stored order.
std::string debug_text(const Expr& e) {
    return fmt::format("Expr {{ val: {}, negated: {}, filters: {} }}", debug_text(e.val), bool_text(e.negated),
                       list_text(e.filters, [](const FunctionCall& f) { return debug_text(f); }));
}

}  // namespace temra::ast
