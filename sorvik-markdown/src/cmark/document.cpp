#include "sorvik-markdown/src/cmark/document.hpp"

#include <cmark-gfm-core-extensions.h>

#include <cstdlib>
#include <cstdio>

#include "sorvik-markdown/src/cmark/extensions.hpp"

namespace sorvik_markdown::cmark {
namespace {

struct Extensions {
    cmark_syntax_extension* list[5];
};

const Extensions& extensions() {
    static const Extensions ext = [] {
        cmark_gfm_core_extensions_ensure_registered();
        // Description lists come first: the table extension keeps any paragraph line for
        // itself, so extensions after it never see a ": " line inside a paragraph.
        Extensions e{{description_list_extension(), cmark_find_syntax_extension("table"),
                      cmark_find_syntax_extension("autolink"), cmark_find_syntax_extension("tasklist"),
                      superscript_extension()}};
        for (auto* x : e.list)
            if (!x) {
                std::fputs("cmark-gfm extension missing\n", stderr);
                std::abort();
            }
        return e;
    }();
    return ext;
}

std::string take(char* html) {
    if (!html) {
        std::fputs("cmark-gfm rendering failed\n", stderr);
        std::abort();
    }
    std::string out(html);
    note_mem()->free(html);
    return out;
}

}  // namespace

int comark_opts() { return CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES | CMARK_OPT_FULL_INFO_STRING; }

Document Document::parse(std::string_view markdown) {
    const auto& ext = extensions();
    auto memory = std::make_unique<NoteMemory>();
    cmark_parser* parser = cmark_parser_new_with_mem(comark_opts(), note_mem());
    for (auto* x : ext.list) cmark_parser_attach_syntax_extension(parser, x);
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    // Finishing merges adjacent text nodes (a "<" that opened no tag, a decoded entity
    // and the text around them), so text replacements see "<-" or "&quot;" whole.
    cmark_node* root = cmark_parser_finish(parser);
    return Document(std::move(memory), parser, root);
}

Document::Document(Document&& other) noexcept
    : memory_(std::move(other.memory_)), parser_(other.parser_), root_(other.root_) {
    other.parser_ = nullptr;
    other.root_ = nullptr;
}

Document::~Document() {
    if (root_) cmark_node_free(root_);
    if (parser_) cmark_parser_free(parser_);
}

std::string Document::render_html() const {
    return take(cmark_render_html(root_, comark_opts(), cmark_parser_get_syntax_extensions(parser_)));
}

std::string render_plain_html(std::string_view markdown) {
    return take(cmark_markdown_to_html(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT));
}

}  // namespace sorvik_markdown::cmark
