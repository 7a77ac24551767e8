/*
 * Turns a node list into indented text by a recursive walk. One Printer holds the output string,
 * and every level of the recursion appends to it. list passes its nodes one by one to node, which
 * writes the node's own line first and then calls list for a body at a greater depth, so a parent
 * always precedes its content. Expressions and filter calls go through the caller's printer when
 * there is one, otherwise through debug_text.
 */
#include "template-engine/src/tree/tree_text.hpp"

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace temra::ast {
namespace {

using debug::quote;

struct Printer {
    const ExprText& expr_text;
    std::string out;

    // An empty std::function tests false, and calling one would throw std::bad_function_call, so
    // the test has to come before the call.
    std::string expr(const Expr& e) const { return expr_text ? expr_text(e) : debug_text(e); }
    // ExprText takes an Expr and not a bare FunctionCall, so the filter is wrapped in a temporary
    // Expr first; a custom printer therefore sees filters as function-call expressions.
    std::string call(const FunctionCall& f) const {
        return expr_text ? expr_text(Expr(ExprVal::function_call(f))) : debug_text(f);
    }
    void node(const Node& node, int depth);
    void list(const NodeList& nodes, int depth) {
        for (const Node& n : nodes) node(n, depth);
    }
    // Depth 3 gives six blanks. The depth must not be negative, since the cast to size_t would
    // make it a huge count.
    void line(int depth, std::string_view text) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += text;
        out += '\n';
    }
    std::string macro_args_text(const MacroDefinition& def) const;
};

// Follows the iteration order of def.args and gives "{}" when there are none. The local out hides
// the member of the same name, so this text is built apart and enters the dump only as part of the
// caller's line.
std::string Printer::macro_args_text(const MacroDefinition& def) const {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : def.args) {
        if (!first) out += ", ";
        first = false;
        out += quote(name);
        out += ": ";
        out += value ? fmt::format("Some({})", expr(*value)) : "None";
    }
    return out + "}";
}

// The switch has no default: a kind without a case would print nothing, and its body would be left
// out too. A new node kind therefore needs a case here, with a list call for each body it owns.
void Printer::node(const Node& node, int depth) {
    switch (node.kind()) {
        case NodeKind::SuperTag: line(depth, "SuperTag"); break;
        case NodeKind::Text: line(depth, "Text " + quote(node.as<nodes::Text>().text)); break;
        case NodeKind::VariableTag: {
            const auto& n = node.as<nodes::VariableTag>();
            line(depth, fmt::format("VariableTag ws={} {}", ws_text(n.ws), expr(n.expr)));
            break;
        }
        case NodeKind::MacroDefinition: {
            const auto& n = node.as<nodes::MacroDefinition>();
            line(depth, fmt::format("MacroDefinition ws={} {} args={} end_ws={}", ws_text(n.start_ws),
                                         quote(n.def.name), macro_args_text(n.def), ws_text(n.end_ws)));
            list(n.def.body, depth + 1);
            break;
        }
        case NodeKind::ExtendsTag: {
            const auto& n = node.as<nodes::ExtendsTag>();
            line(depth, fmt::format("ExtendsTag ws={} {}", ws_text(n.ws), quote(n.name)));
            break;
        }
        case NodeKind::IncludeTag: {
            const auto& n = node.as<nodes::IncludeTag>();
            line(depth, fmt::format("IncludeTag ws={} {} optional={}", ws_text(n.ws), debug::quote_list(n.names),
                                         n.optional));
            break;
        }
        case NodeKind::ImportMacroTag: {
            const auto& n = node.as<nodes::ImportMacroTag>();
            line(depth, fmt::format("ImportMacroTag ws={} {} as {}", ws_text(n.ws), quote(n.file), quote(n.ns)));
            break;
        }
        case NodeKind::SetTag: {
            const auto& n = node.as<nodes::SetTag>();
            line(depth, fmt::format("SetTag ws={} {} global={} {}", ws_text(n.ws), quote(n.assignment.key),
                                         n.assignment.global, expr(n.assignment.value)));
            break;
        }
        case NodeKind::Raw: {
            const auto& n = node.as<nodes::Raw>();
            line(depth,
                 fmt::format("Raw ws={} {} end_ws={}", ws_text(n.start_ws), quote(n.text), ws_text(n.end_ws)));
            break;
        }
        case NodeKind::FilterSection: {
            const auto& n = node.as<nodes::FilterSection>();
            line(depth, fmt::format("FilterSection ws={} {} end_ws={}", ws_text(n.start_ws),
                                         call(n.section.filter), ws_text(n.end_ws)));
            list(n.section.body, depth + 1);
            break;
        }
        case NodeKind::Block: {
            const auto& n = node.as<nodes::Block>();
            line(depth,
                 fmt::format("Block ws={} {} end_ws={}", ws_text(n.start_ws), quote(n.block.name), ws_text(n.end_ws)));
            list(n.block.body, depth + 1);
            break;
        }
        case NodeKind::Forloop: {
            const auto& n = node.as<nodes::Forloop>();
            line(depth,
                 fmt::format("Forloop ws={} key={} value={} container={} end_ws={}", ws_text(n.start_ws),
                             n.loop.key ? quote(*n.loop.key) : "None", quote(n.loop.value),
                             expr(n.loop.container), ws_text(n.end_ws)));
            list(n.loop.body, depth + 1);
            // The else line stands at the depth of the Forloop line itself. It is printed even
            // when the else body is present but empty, which keeps that tree distinct from one
            // without an else.
            if (n.loop.else_body) {
                line(depth, "else");
                list(*n.loop.else_body, depth + 1);
            }
            break;
        }
        case NodeKind::If: {
            const auto& n = node.as<nodes::If>();
            // An If takes two levels: at depth 0 the If line has no indent, its if, elif and else
            // lines have two blanks, and the nodes of their bodies have four. The opening marks
            // appear on the branch lines because each branch carries its own.
            line(depth, fmt::format("If end_ws={}", ws_text(n.end_ws)));
            for (size_t i = 0; i < n.cond.branches.size(); ++i) {
                const IfBranch& b = n.cond.branches[i];
                line(depth + 1,
                     fmt::format("{} ws={} {}", i == 0 ? "if" : "elif", ws_text(b.ws), expr(b.condition)));
                list(b.body, depth + 2);
            }
            if (n.cond.else_branch) {
                line(depth + 1, fmt::format("else ws={}", ws_text(n.cond.else_branch->ws)));
                list(n.cond.else_branch->body, depth + 2);
            }
            break;
        }
        case NodeKind::BreakTag: line(depth, "BreakTag ws=" + ws_text(node.as<nodes::BreakTag>().ws)); break;
        case NodeKind::ContinueTag:
            line(depth, "ContinueTag ws=" + ws_text(node.as<nodes::ContinueTag>().ws));
            break;
        case NodeKind::CommentTag: {
            const auto& n = node.as<nodes::CommentTag>();
            line(depth, fmt::format("CommentTag ws={} {}", ws_text(n.ws), quote(n.text)));
            break;
        }
    }
}

}  // namespace

// The result is always two characters with trim_before first, so ".-" means trim_after alone.
std::string ws_text(WS ws) {
    std::string s;
    s += ws.trim_before ? '-' : '.';
    s += ws.trim_after ? '-' : '.';
    return s;
}

std::string tree_text(const NodeList& nodes, const ExprText& expr_text) {
    // Printer keeps only a reference to expr_text, so it must not outlive this call.
    Printer p{expr_text, {}};
    p.list(nodes, 0);
    // A member of a local is not moved implicitly on return; without std::move the whole dump
    // would be copied.
    return std::move(p.out);
}

}  // namespace temra::ast
