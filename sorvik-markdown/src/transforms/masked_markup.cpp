#include "sorvik-markdown/src/transforms/masked_markup.hpp"

#include <array>

namespace sorvik_markdown {
namespace {

using utils::html::Node;
using utils::html::NodeKind;

// A placeholder is kOpen, the piece's index in decimal, kClose. Control characters that
// none of the patterns name; a kOpen already in the text is hidden as a piece of its own,
// so every kOpen of the masked text opens a placeholder.
constexpr char kOpen = '\x02';
constexpr char kClose = '\x03';

// Elements whose content is code or raw text, never prose.
bool is_code(std::string_view tag) {
    static constexpr std::array<std::string_view, 5> kCode = {"code", "pre", "script", "style", "textarea"};
    for (auto t : kCode)
        if (t == tag) return true;
    return false;
}

}  // namespace

MaskedMarkup::MaskedMarkup(const Node& element) {
    // Pre-order, iterative like the serialiser, so the pieces come in its order.
    const Node* n = element.first_child();
    while (n) {
        if (n->kind() == NodeKind::Text) {
            add_text(n->text());
        } else if (!n->is_element()) {
            hide(n->text());
        } else if (is_code(n->tag_name())) {
            utils::html::serialize(*n, hidden_);
            close_piece();
        } else {
            utils::html::write_start(*n, hidden_);
            close_piece();
            if (n->first_child()) {
                n = n->first_child();
                continue;
            }
            hide(n->end_tag());
        }
        while (!n->next_sibling()) {
            n = n->parent();
            if (!n || n == &element) return;
            hide(n->end_tag());
        }
        n = n->next_sibling();
    }
}

void MaskedMarkup::add_text(std::string_view raw) {
    for (std::size_t at = raw.find(kOpen); at != std::string_view::npos; at = raw.find(kOpen)) {
        text.append(raw.substr(0, at));
        hide(raw.substr(at, 1));
        raw.remove_prefix(at + 1);
    }
    text.append(raw);
}

void MaskedMarkup::close_piece() {
    text += kOpen;
    text += std::to_string(ends_.size());
    text += kClose;
    ends_.push_back(hidden_.size());
}

void MaskedMarkup::hide(std::string_view markup) {
    if (markup.empty()) return;
    hidden_.append(markup);
    close_piece();
}

std::string MaskedMarkup::restore(std::string_view masked) const {
    std::string out;
    out.reserve(masked.size() + hidden_.size());
    for (std::size_t at = masked.find(kOpen); at != std::string_view::npos; at = masked.find(kOpen)) {
        out.append(masked.substr(0, at));
        std::size_t i = at + 1, index = 0;
        while (i < masked.size() && masked[i] >= '0' && masked[i] <= '9' && index <= ends_.size())
            index = index * 10 + std::size_t(masked[i++] - '0');
        if (i > at + 1 && i < masked.size() && masked[i] == kClose && index < ends_.size()) {
            std::size_t begin = index == 0 ? 0 : ends_[index - 1];
            out.append(hidden_, begin, ends_[index] - begin);
            masked.remove_prefix(i + 1);
        } else {
            // Not one of ours (a callback's answer could hold the character): kept as is.
            out += kOpen;
            masked.remove_prefix(at + 1);
        }
    }
    out.append(masked);
    return out;
}

}  // namespace sorvik_markdown
