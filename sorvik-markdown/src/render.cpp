// The render: CommonMark half on the document tree, then the HTML half on the DOM.
#include <optional>

#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/src/html_text.hpp"
#include "sorvik-markdown/src/macros/macros_transform.hpp"
#include "sorvik-markdown/src/render_note.hpp"
#include "sorvik-markdown/src/text_transform.hpp"
#include "sorvik-markdown/src/transforms/element_transforms.hpp"

namespace sorvik_markdown {
namespace {

using utils::html::Node;
using utils::html::NodeKind;

// The inner HTML of the "<html>" wrapper. Raw HTML in the note may close the wrapper
// early; the nodes after it then follow as written, without the wrapper's own end tag.
std::string unwrap(const utils::html::Document& doc) {
    std::string out;
    Node* first = doc.root().first_child();
    for (Node* n = first; n; n = n->next_sibling()) {
        if (n == first && n->is_element() && n->tag_name() == "html") {
            utils::html::serialize_children(*n, out);
        } else if (!(n->next_sibling() == nullptr && n->kind() == NodeKind::Raw && n->text() == "</html>")) {
            utils::html::serialize(*n, out);
        }
    }
    return out;
}

// The render with the document it was serialised from.
struct Finished {
    RenderedNote note;
    std::optional<utils::html::Document> dom;
    // The serialised note is the wrapper's content: nothing outside the wrapper, and the
    // tables of contents changed nothing after serialising.
    bool html_is_dom = false;
};

Finished render_finished(std::string_view markdown, const MdRenderOptions& options) {
    Finished finished;
    RenderedNote& out = finished.note;
    std::string html;
    {
        auto doc = cmark::Document::parse(markdown);
        iter_nodes(doc.root(), options);
        html = doc.render_html();
    }
    if (html.empty()) return finished;
    html = unescape_text_quotes("<html>" + html + "</html>");
    macros::macros_transform(html, options);

    auto& dom = finished.dom.emplace(utils::html::Document::parse(std::move(html)));
    Node& root = dom.root();
    static const auto kLinksAndImages = *utils::html::Selector::parse("a, img");
    for (Node* el : root.select(kLinksAndImages)) tag_a_or_img_transform(*el);
    block_element_pass(root, options);
    block_attrs_transform(root);
    out.headings = heading_transform(root);
    out.html = unwrap(dom);
    Node* first = root.first_child();
    finished.html_is_dom = first && !first->next_sibling() && first->is_element() && first->tag_name() == "html" &&
                           !first->end_tag().empty();
    if (!out.headings.empty() && toc_transform2(out.headings, out.html)) finished.html_is_dom = false;
    return finished;
}

}  // namespace

RenderedNote render_note(std::string_view markdown, const MdRenderOptions& options) {
    return std::move(render_finished(markdown, options).note);
}

std::string markdown_to_html(std::string_view markdown, const MdRenderOptions& options) {
    return render_note(markdown, options).html;
}

utils::html::Document markdown_to_dom(std::string_view markdown, const MdRenderOptions& options) {
    Finished finished = render_finished(markdown, options);
    // The tree the passes built serialises to the note; it is handed on when parsing that
    // text again would give the same tree, which saves the second parse.
    if (finished.html_is_dom && utils::html::reparses_alike(finished.dom->root())) return std::move(*finished.dom);
    return utils::html::Document::parse("<html>" + finished.note.html + "</html>");
}

}  // namespace sorvik_markdown
