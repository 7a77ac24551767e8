#pragma once
// A text picture of a DOM tree for comparing the shape of two trees in tests: elements
// with their attributes (name=raw value), runs of text merged, other nodes by kind and
// markup.
#include <string>

#include "base/src/html/dom.hpp"

namespace test_html {

inline std::string tree_picture(const utils::html::Node& node) {
    using utils::html::NodeKind;
    std::string out, text;
    auto flush = [&] {
        if (!text.empty()) out += "\"" + text + "\" ";
        text.clear();
    };
    for (const utils::html::Node* c = node.first_child(); c; c = c->next_sibling()) {
        if (c->kind() == NodeKind::Text) {
            text += c->text();
            continue;
        }
        flush();
        if (c->is_element()) {
            out += std::string(c->tag_name());
            for (const auto& a : c->attrs()) out += " " + std::string(a.name) + "=" + std::string(a.value);
            out += "(" + tree_picture(*c) + ") ";
        } else {
            out += "#" + std::to_string(int(c->kind())) + std::string(c->text()) + " ";
        }
    }
    flush();
    return out;
}

}  // namespace test_html
