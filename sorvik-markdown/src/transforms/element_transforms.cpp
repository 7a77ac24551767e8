/*
 * Applies attribute lists and block syntax by editing the parsed HTML tree in place. The passes
 * build on each other: block_element_pass can leave a paragraph empty with its attributes set, and
 * block_attrs_transform afterwards looks for such paragraphs. They communicate through the
 * data-extra attribute, which lists the names to carry over, so the order of the two matters.
 */
#include "sorvik-markdown/src/transforms/element_transforms.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/src/log.hpp"
#include "template-engine/src/debug_text.hpp"
#include "sorvik-markdown/src/regexes.hpp"
#include "sorvik-markdown/src/transforms/inline_transform.hpp"

namespace sorvik_markdown {
namespace {

using utils::html::Node;
using utils::html::NodeKind;
using utils::html::Selector;

constexpr std::array<std::string_view, 36> kBlockTags = {
    "address", "article", "aside",  "blockquote", "canvas", "dd",       "div",    "dl",     "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",   "h1",       "h2",     "h3",     "h4",
    "h5",      "h6",      "header", "hgroup",     "hr",     "li",       "main",   "nav",    "noscript",
    "ol",      "output",  "p",      "pre",        "section", "table",   "tfoot",  "ul",     "video"};

bool is_block_tag(std::string_view name) {
    // The list grouped by first letter (names are lower case): a name meets at most a few
    // of them, and it is asked for every element and child of every block.
    static const auto kByLetter = [] {
        std::array<std::vector<std::string_view>, 26> by;
        for (auto tag : kBlockTags) by[std::size_t(tag[0] - 'a')].push_back(tag);
        return by;
    }();
    // Keeps the index within 0 to 25; an empty or upper-case name simply counts as no block tag.
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
    const auto& candidates = kByLetter[std::size_t(name[0] - 'a')];
    return std::find(candidates.begin(), candidates.end(), name) != candidates.end();
}

// The fixed selectors of the passes; they always parse.
Selector fixed_selector(std::string_view text) { return *Selector::parse(text); }

// Covers marks, strikethrough and subscript, spans and attribute lists, and inner links. New
// syntax needs its opening characters here, or blocks holding nothing else would be skipped.
bool may_need_block_transforms(std::string_view html) {
    return html.find("==") != std::string_view::npos || html.find('~') != std::string_view::npos ||
           html.find('{') != std::string_view::npos || html.find("[[") != std::string_view::npos;
}

}  // namespace

// Takes the first list in the following text node, along with the blanks before it. In " one
// {.btn} two" the match is " {.btn}", which leaves " one two".
void tag_a_or_img_transform(Node& element) {
    if (!element.parent()) return;
    Node* next = element.next_sibling();
    if (!next || next->kind() != NodeKind::Text) return;
    std::string text(next->text());
    auto found = find_attr_list(regexes().RE_INLINE_EXTRAS, text);
    if (!found) return;
    std::string rest = text.substr(0, found->start) + text.substr(found->end);
    // Text that was nothing but the list becomes one space instead of an empty string.
    if (rest != text) next->set_text(rest.empty() ? " " : rest);
    apply_attrs(element, found->attrs);
}

// Looks at direct children only: a block tag deeper down, inside an inline element, does not
// count.
bool invalid_block(const Node& element) {
    if (!is_block_tag(element.tag_name())) return true;
    for (Node* c = element.first_child(); c; c = c->next_sibling())
        if (c->is_element() && is_block_tag(c->tag_name())) return true;
    return false;
}

void block_element_pass(Node& root, const MdRenderOptions& options) {
    static const Selector kValidBlockTags = fixed_selector(VALID_BLOCK_TAGS);
    // Selected before any edit, so elements created by set_inner_html are not visited in this
    // pass.
    auto elements = root.select(kValidBlockTags);
    std::string buffer;
    for (Node* element : elements) {
        if (invalid_block(*element)) continue;
        element->inner_html_into(buffer);
        LOG_DEBUG("sorvik_markdown", "ele: {}", temra::debug::quote(buffer));
        // Without any of the syntax's characters no transform can change the text, so
        // the hash comparison would keep the element as it is anyway.
        if (!may_need_block_transforms(buffer)) continue;
        MaskedMarkup markup(*element);
        // The syntax's characters only in tags, attribute values or code: nothing to do.
        if (!may_need_block_transforms(markup.text)) continue;
        const auto before = hash_str(buffer);
        // The text is moved out of `markup`, which is still needed afterwards to put the masked
        // pieces back.
        std::string text = inline_transform(std::move(markup.text));
        inner_link_transform(text, options, markup);
        std::string html = markup.restore(text);
        // Attributes go onto the element itself, so replacing its content below does not lose
        // them. A paragraph holding only a list ends up with empty HTML here.
        block_transform(html, *element);
        if (hash_str(html) != before) element->set_inner_html(html);
    }
}

void block_attrs_transform(Node& root) {
    std::vector<Node*> blocks;
    static const Selector sel = fixed_selector("table, p, h1, h2, h3, h4, h5, h6, h7, ul, ol");
    for (Node* top = root.first_child(); top; top = top->next_sibling()) {
        if (!top->is_element() || top->tag_name() != "html") continue;
        for (Node* c = top->first_child(); c; c = c->next_sibling())
            if (sel.matches(*c)) blocks.push_back(c);
    }
    for (Node* element : blocks) {
        Node* prev = element->prev_element_sibling();
        // A paragraph with any child node, even a single text node, is ordinary content and stays.
        // A childless one is removed below even when it carries no data-extra.
        if (!prev || prev->tag_name() != "p" || prev->first_child()) continue;
        if (auto extra = prev->attr("data-extra")) {
            std::string names(*extra);
            std::size_t start = 0;
            // For "class,id" the first round copies class (start 0, comma 5), the second id (start
            // 6, no comma left) and stops.
            for (;;) {
                std::size_t comma = names.find(',', start);
                std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (auto v = prev->attr(name)) element->set_attr(name, std::string(*v));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            element->set_attr("data-extra", names);
        }
        // `prev` may be in `blocks` too, but it stands before `element` there and has had its
        // turn, so its pointer is not used again.
        prev->remove();
    }
}

}  // namespace sorvik_markdown
