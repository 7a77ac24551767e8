#include "template-engine/src/tree/whitespace.hpp"

#include <concepts>
#include <type_traits>
#include <variant>

#include "template-engine/src/unicode/unicode.hpp"

namespace temra::whitespace {
namespace {

using namespace temra::ast;

// Takes the last node off when it is a Text node: trims its end and puts it back unless
// it became empty. Any other node stays.
void trim_last(NodeList& list) {
    if (list.empty()) return;
    auto* text = list.back().get_if<nodes::Text>();
    if (!text) return;
    std::string_view trimmed = unicode::trim_end(text->text);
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

namespace {

// What the walk does with a node once its own marks and bodies are handled.
enum class Step { drop, keep_text, tag, keep };

// The main body of each node kind that has an end tag.
NodeList& body_of(nodes::MacroDefinition& n) { return n.def.body; }
NodeList& body_of(nodes::FilterSection& n) { return n.section.body; }
NodeList& body_of(nodes::Block& n) { return n.block.body; }
NodeList& body_of(nodes::Forloop& n) { return n.loop.body; }

template <class T>
concept OneTag = requires(T& n) {
    { n.ws } -> std::same_as<WS&>;
};
template <class T>
concept Section = requires(T& n) {
    body_of(n);
    { n.start_ws } -> std::same_as<WS&>;
    { n.end_ws } -> std::same_as<WS&>;
};

struct Visit {
    Walk& w;
    WS& open;
    WS& close;

    Step operator()(nodes::Text& n) const {
        w.after_text = true;
        if (w.pending) {
            w.pending = false;
            std::string_view trimmed = unicode::trim_start(n.text);
            if (trimmed.empty()) return Step::drop;
            if (trimmed.size() != n.text.size()) n.text = std::string(trimmed);
        }
        return Step::keep_text;
    }

    // Tags of one piece: their marks apply on both sides.
    template <OneTag T>
    Step operator()(T& n) const {
        open = close = n.ws;
        return Step::tag;
    }

    Step operator()(nodes::Raw& n) const {
        bool start = n.start_ws.trim_after, end = n.end_ws.trim_before;
        if (start || end) {
            std::string_view t = n.text;
            if (start) t = unicode::trim_start(t);
            if (end) t = unicode::trim_end(t);
            n.text = std::string(t);
        }
        open = n.start_ws;
        close = n.end_ws;
        return Step::tag;
    }

    // Tags with a body: the body is trimmed by the inner marks of both tags.
    template <Section T>
    Step operator()(T& n) const {
        body_of(n) = remove_whitespace(std::move(body_of(n)), WS{n.start_ws.trim_after, n.end_ws.trim_before});
        if constexpr (std::is_same_v<T, nodes::Forloop>) {
            // The else tag of a loop records no marks, so the else part has no outer
            // marks; the marks of the tags inside it still apply.
            if (n.loop.else_body) n.loop.else_body = remove_whitespace(std::move(*n.loop.else_body), std::nullopt);
        }
        open = n.start_ws;
        close = n.end_ws;
        return Step::tag;
    }

    Step operator()(nodes::If& n) const {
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
        return Step::keep;
    }

    Step operator()(nodes::SuperTag&) const { return Step::keep; }
};

}  // namespace

NodeList remove_whitespace(NodeList nodes, std::optional<WS> outer) {
    Walk w;
    w.out.reserve(nodes.size());
    w.pending = outer && outer->trim_before;

    for (Node& node : nodes) {
        WS open, close;
        switch (std::visit(Visit{w, open, close}, node.value)) {
            case Step::drop:
                break;
            case Step::keep_text:
                w.out.push_back(std::move(node));
                break;
            case Step::tag:
                w.tag(std::move(node), open, close);
                break;
            case Step::keep:
                w.out.push_back(std::move(node));
                w.after_text = false;
                break;
        }
    }
    if (outer && outer->trim_after) trim_last(w.out);
    return std::move(w.out);
}

}  // namespace temra::whitespace
