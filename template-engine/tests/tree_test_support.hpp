#pragma once
// Compact forms of syntax trees for test tables.
//   (1 Add (2 Mul 3))       arithmetic and logic nodes, operator by name
//   (x | upper | f(__=1))   a value with its filters
//   not ...                 a negated expression
//   (a in b) (a not-in b)   membership; (x is odd) (x is-not odd 3) tests
//   concat("a", b, 1)       string concatenation
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/tree/ast.hpp"
#include "template-engine/src/tree/builder.hpp"
#include "template-engine/src/tree/tree_text.hpp"
#include "template-engine/src/tree/whitespace.hpp"

namespace tree_test {

using namespace temra::ast;

std::string sx(const Expr& e);

inline std::string sx_args(const ArgMap& args) {
    std::string out;
    for (const auto& [name, value] : args) {
        if (!out.empty()) out += ", ";
        out += name + "=" + sx(value);
    }
    return out;
}

inline std::string sx_call(const FunctionCall& f) { return f.name + "(" + sx_args(f.args) + ")"; }

inline std::string sx(const ExprVal& v) {
    switch (v.kind()) {
        case ExprKind::String: return temra::debug::quote(v.as_string());
        case ExprKind::Int: return std::to_string(v.as_int());
        case ExprKind::Float: return temra::debug::float_text(v.as_float());
        case ExprKind::Bool: return v.as_bool() ? "true" : "false";
        case ExprKind::Ident: return v.as_ident();
        case ExprKind::Math: {
            const auto& m = v.as_math();
            return "(" + sx(*m.lhs) + " " + debug_text(m.op) + " " + sx(*m.rhs) + ")";
        }
        case ExprKind::Logic: {
            const auto& l = v.as_logic();
            return "(" + sx(*l.lhs) + " " + debug_text(l.op) + " " + sx(*l.rhs) + ")";
        }
        case ExprKind::Test: {
            const auto& t = v.as_test();
            std::string out = "(" + t.ident + (t.negated ? " is-not " : " is ") + t.name;
            for (const auto& a : t.args) out += " " + sx(a);
            return out + ")";
        }
        case ExprKind::MacroCall: {
            const auto& m = v.as_macro_call();
            return m.ns + "::" + m.name + "(" + sx_args(m.args) + ")";
        }
        case ExprKind::FunctionCall: return sx_call(v.as_function_call());
        case ExprKind::Array: {
            std::string out = "[";
            for (size_t i = 0; i < v.as_array().size(); ++i) out += (i ? ", " : "") + sx(v.as_array()[i]);
            return out + "]";
        }
        case ExprKind::StringConcat: {
            std::string out = "concat(";
            const auto& vals = v.as_string_concat().values;
            for (size_t i = 0; i < vals.size(); ++i) out += (i ? ", " : "") + sx(vals[i]);
            return out + ")";
        }
        case ExprKind::In: {
            const auto& i = v.as_in();
            return "(" + sx(*i.lhs) + (i.negated ? " not-in " : " in ") + sx(*i.rhs) + ")";
        }
    }
    return "?";
}

inline std::string sx(const Expr& e) {
    std::string out = sx(e.val);
    if (!e.filters.empty()) {
        for (const auto& f : e.filters) out += " | " + sx_call(f);
        out = "(" + out + ")";
    }
    return e.negated ? "not " + out : out;
}

// The node list of a template, or the error text prefixed with "error: ".
inline std::string tree_of(const std::string& source, bool trim = false) {
    auto nodes = temra::parser::parse(source);
    if (!nodes) return "error: " + nodes.error().display();
    if (trim) *nodes = temra::whitespace::remove_whitespace(std::move(*nodes), std::nullopt);
    return tree_text(*nodes, [](const Expr& e) { return sx(e); });
}

// The expression of the template "{{ source }}" in compact form, or "error: ...".
inline std::string expr_of(const std::string& source) {
    auto nodes = temra::parser::parse("{{ " + source + " }}");
    if (!nodes) return "error: " + nodes.error().display();
    if (nodes->size() != 1 || !(*nodes)[0].is<nodes::VariableTag>()) return "not one output tag";
    return sx((*nodes)[0].as<nodes::VariableTag>().expr);
}

}  // namespace tree_test
