// Whether a tree survives its own serialisation: the checks behind reparses_alike.
#include "base/src/html/arena.hpp"

namespace utils::html {
namespace {

// An edited name with one of these characters could be read back differently: start_tag would take
// "a b" as two attributes.
bool plain_attr_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (is_space(c) || c == '/' || c == '>' || c == '=' || c == '"' || c == '\'' || c == '<') return false;
    return true;
}

bool element_alike(const Node& el) {
    // An element that was closed implicitly has no end tag, so it passes only if it needs none.
    if (el.end_tag().empty() && !el.self_closing() && !is_void_element(el.tag_name())) return false;
    for (const Attr& a : el.attrs())
        if (a.edited && (!plain_attr_name(a.name) || a.value.find('"') != std::string_view::npos)) return false;
    return true;
}

// Comments, declarations and processing instructions end where the parser ends them.
bool declaration_alike(std::string_view text) {
    // The sizes are opening plus closing, 4 + 3 here and 9 + 3 below. "<!-->" has the right start
    // and end but only 5 characters, and fails.
    if (text.starts_with("<!--")) return text.size() >= 7 && text.ends_with("-->");
    if (text.starts_with("<![CDATA[")) return text.size() >= 12 && text.ends_with("]]>");
    return text.size() >= 3 && text.ends_with('>');
}

}  // namespace

// Checks the descendants, not node itself, so a node without children passes.
bool reparses_alike(const Node& node) {
    for (const Node* n = node.first_child(); n; n = next_in_walk(n, &node)) {
        switch (n->kind()) {
        case NodeKind::Element:
            if (!element_alike(*n)) return false;
            break;
        case NodeKind::Text: {
            const Node* parent = n->parent();
            bool raw_text = parent && parent->is_element() && is_raw_text_element(parent->tag_name());
            // Stricter than the parser: "1 < 2" fails although it would be read back as text.
            // Inside raw text elements only "</" matters.
            if (n->text().find(raw_text ? "</" : "<") != std::string_view::npos) return false;
            break;
        }
        case NodeKind::Comment:
        case NodeKind::Doctype:
            if (!declaration_alike(n->text())) return false;
            break;
        case NodeKind::Raw:
        case NodeKind::Document:
            return false;
        }
    }
    return true;
}

}  // namespace utils::html
