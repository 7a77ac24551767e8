#include "template-engine/src/tree/tree_text.hpp"

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace temra::ast {
namespace {

using debug::quote;

void write_list(std::string& out, const NodeList& nodes, int depth);

void line(std::string& out, int depth, std::string_view text) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += text;
    out += '\n';
}

std::string macro_args_text(const MacroDefinition& def) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : def.args) {
        if (!first) out += ", ";
        first = false;
        out += quote(name);
        out += ": ";
        out += value ? fmt::format("Some({})", debug_text(*value)) : "None";
    }
    return out + "}";
}

void write_node(std::string& out, const Node& node, int depth) {
    switch (node.kind()) {
        case NodeKind::SuperTag: line(out, depth, "SuperTag"); break;
        case NodeKind::Text: line(out, depth, "Text " + quote(node.as<nodes::Text>().text)); break;
        case NodeKind::VariableTag: {
            const auto& n = node.as<nodes::VariableTag>();
            line(out, depth, fmt::format("VariableTag ws={} {}", ws_text(n.ws), debug_text(n.expr)));
            break;
        }
        case NodeKind::MacroDefinition: {
            const auto& n = node.as<nodes::MacroDefinition>();
            line(out, depth, fmt::format("MacroDefinition ws={} {} args={} end_ws={}", ws_text(n.start_ws),
                                         quote(n.def.name), macro_args_text(n.def), ws_text(n.end_ws)));
            write_list(out, n.def.body, depth + 1);
            break;
        }
        case NodeKind::ExtendsTag: {
            const auto& n = node.as<nodes::ExtendsTag>();
            line(out, depth, fmt::format("ExtendsTag ws={} {}", ws_text(n.ws), quote(n.name)));
            break;
        }
        case NodeKind::IncludeTag: {
            const auto& n = node.as<nodes::IncludeTag>();
            line(out, depth, fmt::format("IncludeTag ws={} {} optional={}", ws_text(n.ws), debug::quote_list(n.names),
                                         n.optional));
            break;
        }
        case NodeKind::ImportMacroTag: {
            const auto& n = node.as<nodes::ImportMacroTag>();
            line(out, depth, fmt::format("ImportMacroTag ws={} {} as {}", ws_text(n.ws), quote(n.file), quote(n.ns)));
            break;
        }
        case NodeKind::SetTag: {
            const auto& n = node.as<nodes::SetTag>();
            line(out, depth, fmt::format("SetTag ws={} {} global={} {}", ws_text(n.ws), quote(n.assignment.key),
                                         n.assignment.global, debug_text(n.assignment.value)));
            break;
        }
        case NodeKind::Raw: {
            const auto& n = node.as<nodes::Raw>();
            line(out, depth,
                 fmt::format("Raw ws={} {} end_ws={}", ws_text(n.start_ws), quote(n.text), ws_text(n.end_ws)));
            break;
        }
        case NodeKind::FilterSection: {
            const auto& n = node.as<nodes::FilterSection>();
            line(out, depth, fmt::format("FilterSection ws={} {} end_ws={}", ws_text(n.start_ws),
                                         debug_text(n.section.filter), ws_text(n.end_ws)));
            write_list(out, n.section.body, depth + 1);
            break;
        }
        case NodeKind::Block: {
            const auto& n = node.as<nodes::Block>();
            line(out, depth,
                 fmt::format("Block ws={} {} end_ws={}", ws_text(n.start_ws), quote(n.block.name), ws_text(n.end_ws)));
            write_list(out, n.block.body, depth + 1);
            break;
        }
        case NodeKind::Forloop: {
            const auto& n = node.as<nodes::Forloop>();
            line(out, depth,
                 fmt::format("Forloop ws={} key={} value={} container={} end_ws={}", ws_text(n.start_ws),
                             n.loop.key ? quote(*n.loop.key) : "None", quote(n.loop.value),
                             debug_text(n.loop.container), ws_text(n.end_ws)));
            write_list(out, n.loop.body, depth + 1);
            if (n.loop.else_body) {
                line(out, depth, "else");
                write_list(out, *n.loop.else_body, depth + 1);
            }
            break;
        }
        case NodeKind::If: {
            const auto& n = node.as<nodes::If>();
            line(out, depth, fmt::format("If end_ws={}", ws_text(n.end_ws)));
            for (size_t i = 0; i < n.cond.branches.size(); ++i) {
                const IfBranch& b = n.cond.branches[i];
                line(out, depth + 1,
                     fmt::format("{} ws={} {}", i == 0 ? "if" : "elif", ws_text(b.ws), debug_text(b.condition)));
                write_list(out, b.body, depth + 2);
            }
            if (n.cond.else_branch) {
                line(out, depth + 1, fmt::format("else ws={}", ws_text(n.cond.else_branch->ws)));
                write_list(out, n.cond.else_branch->body, depth + 2);
            }
            break;
        }
        case NodeKind::BreakTag: line(out, depth, "BreakTag ws=" + ws_text(node.as<nodes::BreakTag>().ws)); break;
        case NodeKind::ContinueTag:
            line(out, depth, "ContinueTag ws=" + ws_text(node.as<nodes::ContinueTag>().ws));
            break;
        case NodeKind::CommentTag: {
            const auto& n = node.as<nodes::CommentTag>();
            line(out, depth, fmt::format("CommentTag ws={} {}", ws_text(n.ws), quote(n.text)));
            break;
        }
    }
}

void write_list(std::string& out, const NodeList& nodes, int depth) {
    for (const Node& n : nodes) write_node(out, n, depth);
}

}  // namespace

std::string ws_text(WS ws) {
    std::string s;
    s += ws.trim_before ? '-' : '.';
    s += ws.trim_after ? '-' : '.';
    return s;
}

std::string tree_text(const NodeList& nodes) {
    std::string out;
    write_list(out, nodes, 0);
    return out;
}

}  // namespace temra::ast
