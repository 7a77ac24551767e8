#include "template-engine/src/tree/whitespace.hpp"

#include <unicode/utf8.h>

namespace temra::whitespace {
namespace {

using namespace temra::ast;

bool is_white_space(UChar32 c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Takes the last node off when it is a Text node: trims its end and puts it back unless
// it became empty. Any other node stays.
void trim_last(NodeList& list) {
    if (list.empty()) return;
    auto* text = list.back().get_if<nodes::Text>();
    if (!text) return;
    std::string_view trimmed = trim_end(text->text);
    if (trimmed.empty()) {
        list.pop_back();
    } else if (trimmed.size() != text->text.size()) {
        text->text.resize(trimmed.size());
    }
}

// A tag with a single set of marks: trims before and arms the trim after.
struct Walk {
    NodeList out;
    bool pending = false;
    bool after_text = false;

    void tag(Node&& node, WS start, WS end) {
        if (after_text && start.trim_before) trim_last(out);
        pending = end.trim_after;
        out.push_back(std::move(node));
        after_text = false;
    }
};

}  // namespace

std::string_view trim_start(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t next = i;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !is_white_space(c)) break;
        i = next;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t end = static_cast<int32_t>(text.size());
    while (end > 0) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(bytes, 0, prev, c);
        if (c < 0 || !is_white_space(c)) break;
        end = prev;
    }
    return text.substr(0, end);
}

NodeList remove_whitespace(NodeList nodes, std::optional<WS> outer) {
    Walk w;
    w.out.reserve(nodes.size());
    w.pending = outer && outer->trim_before;

    for (Node& node : nodes) {
        switch (node.kind()) {
            case NodeKind::Text: {
                auto& text = node.as<nodes::Text>().text;
                w.after_text = true;
                if (w.pending) {
                    w.pending = false;
                    std::string_view trimmed = trim_start(text);
                    if (trimmed.empty()) continue;
                    if (trimmed.size() != text.size()) text = std::string(trimmed);
                }
                w.out.push_back(std::move(node));
                break;
            }
            case NodeKind::VariableTag: {
                WS ws = node.as<nodes::VariableTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::ExtendsTag: {
                WS ws = node.as<nodes::ExtendsTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::IncludeTag: {
                WS ws = node.as<nodes::IncludeTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::ImportMacroTag: {
                WS ws = node.as<nodes::ImportMacroTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::SetTag: {
                WS ws = node.as<nodes::SetTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::BreakTag: {
                WS ws = node.as<nodes::BreakTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::ContinueTag: {
                WS ws = node.as<nodes::ContinueTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::CommentTag: {
                WS ws = node.as<nodes::CommentTag>().ws;
                w.tag(std::move(node), ws, ws);
                break;
            }
            case NodeKind::Raw: {
                auto& raw = node.as<nodes::Raw>();
                bool start = raw.start_ws.trim_after, end = raw.end_ws.trim_before;
                if (start || end) {
                    std::string_view t = raw.text;
                    if (start) t = trim_start(t);
                    if (end) t = trim_end(t);
                    raw.text = std::string(t);
                }
                WS open = raw.start_ws, close = raw.end_ws;
                w.tag(std::move(node), open, close);
                break;
            }
            case NodeKind::MacroDefinition: {
                auto& n = node.as<nodes::MacroDefinition>();
                n.def.body = remove_whitespace(std::move(n.def.body), WS{n.start_ws.trim_after, n.end_ws.trim_before});
                WS open = n.start_ws, close = n.end_ws;
                w.tag(std::move(node), open, close);
                break;
            }
            case NodeKind::FilterSection: {
                auto& n = node.as<nodes::FilterSection>();
                n.section.body =
                    remove_whitespace(std::move(n.section.body), WS{n.start_ws.trim_after, n.end_ws.trim_before});
                WS open = n.start_ws, close = n.end_ws;
                w.tag(std::move(node), open, close);
                break;
            }
            case NodeKind::Block: {
                auto& n = node.as<nodes::Block>();
                n.block.body = remove_whitespace(std::move(n.block.body), WS{n.start_ws.trim_after, n.end_ws.trim_before});
                WS open = n.start_ws, close = n.end_ws;
                w.tag(std::move(node), open, close);
                break;
            }
            case NodeKind::Forloop: {
                auto& n = node.as<nodes::Forloop>();
                n.loop.body = remove_whitespace(std::move(n.loop.body), WS{n.start_ws.trim_after, n.end_ws.trim_before});
                // The else tag of a loop records no marks, so the else part has no outer
                // marks; the marks of the tags inside it still apply.
                if (n.loop.else_body) n.loop.else_body = remove_whitespace(std::move(*n.loop.else_body), std::nullopt);
                WS open = n.start_ws, close = n.end_ws;
                w.tag(std::move(node), open, close);
                break;
            }
            case NodeKind::If: {
                auto& n = node.as<nodes::If>();
                w.pending = n.end_ws.trim_after;
                auto& branches = n.cond.branches;
                for (size_t i = 0; i < branches.size(); ++i) {
                    IfBranch& branch = branches[i];
                    if (branch.ws.trim_before) {
                        if (i == 0) {
                            if (w.after_text) trim_last(w.out);
                        } else {
                            trim_last(branches[i - 1].body);
                        }
                    }
                    branch.body = remove_whitespace(std::move(branch.body), WS{branch.ws.trim_after, false});
                }
                if (n.cond.else_branch) {
                    ElseBranch& e = *n.cond.else_branch;
                    if (e.ws.trim_before && !branches.empty()) trim_last(branches.back().body);
                    e.body = remove_whitespace(std::move(e.body), WS{e.ws.trim_after, false});
                    if (n.end_ws.trim_before) trim_last(e.body);
                } else if (n.end_ws.trim_before && !branches.empty()) {
                    trim_last(branches.back().body);
                }
                w.out.push_back(std::move(node));
                w.after_text = false;
                break;
            }
            case NodeKind::SuperTag:
                w.out.push_back(std::move(node));
                w.after_text = false;
                break;
        }
    }
    if (outer && outer->trim_after) trim_last(w.out);
    return std::move(w.out);
}

}  // namespace temra::whitespace
