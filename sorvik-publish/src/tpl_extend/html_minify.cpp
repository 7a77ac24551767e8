/*
 * Shrinks HTML by parsing it into a DOM, editing that tree in place and writing it out again. The
 * recursive walk carries no state between nodes; an element whose white space matters is skipped
 * with its whole subtree, so comments inside it stay too.
 */
#include "sorvik-publish/src/tpl_extend/html_minify.hpp"

#include "base/src/html/dom.hpp"

namespace tpl_extend {

namespace {

using utils::html::Node;
using utils::html::NodeKind;

bool keeps_content(std::string_view tag) {
    return tag == "pre" || tag == "textarea" || tag == "script" || tag == "style";
}

// ASCII white space only: a no-break space is none of these bytes and survives.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void minify(Node& node) {
    for (Node* child : node.children()) {
        if (child->kind() == NodeKind::Comment) {
            child->remove();
        } else if (child->kind() == NodeKind::Text) {
            std::string out;
            std::string_view raw = child->text();
            for (size_t i = 0; i < raw.size(); ++i) {
                if (is_blank(raw[i])) {
                    while (i + 1 < raw.size() && is_blank(raw[i + 1])) ++i;
                    // A run shrinks to one space, not to nothing, since a space between two inline
                    // elements separates words on the page.
                    out.push_back(' ');
                } else {
                    out.push_back(raw[i]);
                }
            }
            if (out != raw) child->set_text(out);
        } else if (child->is_element() && !keeps_content(child->tag_name())) {
            minify(*child);
        }
    }
}

}  // namespace

std::string minify_html(std::string_view html) {
    auto doc = utils::html::Document::parse(std::string(html));
    minify(doc.root());
    std::string out = doc.html();
    // Trims the serialized text at both ends; if it is all blank, b meets e and the result is
    // empty.
    size_t b = 0, e = out.size();
    while (b < e && is_blank(out[b])) ++b;
    while (e > b && is_blank(out[e - 1])) --e;
    return out.substr(b, e - b);
}

}  // namespace tpl_extend
