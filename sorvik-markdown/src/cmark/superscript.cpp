// The superscript inline extension, built on cmark-gfm's delimiter machinery: "^" runs
// are pushed as delimiters, and a matching opener/closer pair of single carets wraps the
// nodes between them.
#include <cmark-gfm.h>
#include <cmark-gfm/render.h>

#include <cstdint>
#include <cstring>

#include "sorvik-markdown/src/cmark/extensions.hpp"
#include "sorvik-markdown/src/cmark/note_memory.hpp"

namespace sorvik_markdown::cmark {
namespace {

// Holds CMARK_NODE_NONE until create() registers the node type. The callbacks compare node types
// with it, so create() has to run before they are used.
cmark_node_type g_superscript = CMARK_NODE_NONE;

cmark_node* match(cmark_syntax_extension*, cmark_parser* parser, cmark_node*, unsigned char character,
                  cmark_inline_parser* ip) {
    if (character != '^') return nullptr;
    int pos = cmark_inline_parser_get_offset(ip);
    // "[^label]" is a footnote reference: leave the caret to the core parser.
    if (pos > 0 && cmark_inline_parser_peek_at(ip, pos - 1) == '[') return nullptr;
    int left = 0, right = 0, punct_before = 0, punct_after = 0;
    // Moves the parser past the run of carets, at most 100, and reports whether the run may open
    // (left) or close (right) a span. The buffer's 101 bytes hold the longest run and its
    // terminator.
    int delims = cmark_inline_parser_scan_delimiters(ip, 100, '^', &left, &right, &punct_before, &punct_after);
    char buffer[101];
    std::memset(buffer, '^', delims);
    buffer[delims] = 0;
    cmark_node* res = cmark_node_new_with_mem(CMARK_NODE_TEXT, note_mem());
    cmark_node_set_literal(res, buffer);
    (void)parser;
    // A run that is not pushed remains ordinary text, so "^^a^^" keeps its carets.
    if ((left || right) && delims == 1) cmark_inline_parser_push_delimiter(ip, character, left, right, res);
    return res;
}

// Called for a matched opener and closer. The opener's text node itself becomes the superscript
// node, and the returned delimiter is where the core goes on; it is read first because the closer
// is removed below.
delimiter* insert(cmark_syntax_extension* self, cmark_parser*, cmark_inline_parser* ip, delimiter* opener,
                  delimiter* closer) {
    delimiter* res = closer->next;
    cmark_node* sup = opener->inl_text;
    // If the type cannot be set at this place in the tree, the carets stay as text, but the
    // delimiters are still removed.
    if (std::strcmp(cmark_node_get_literal(opener->inl_text), cmark_node_get_literal(closer->inl_text)) == 0 &&
        cmark_node_set_type(sup, g_superscript)) {
        cmark_node_set_syntax_extension(sup, self);
        for (cmark_node* tmp = cmark_node_next(sup); tmp && tmp != closer->inl_text;) {
            // The next sibling is fetched before the move, since appending tmp to sup unlinks it
            // from its old place.
            cmark_node* next = cmark_node_next(tmp);
            cmark_node_append_child(sup, tmp);
            tmp = next;
        }
        cmark_node_free(closer->inl_text);
    }
    // Walks back from the closer and also drops the delimiters between the pair, so that none of
    // them can later match one outside the span.
    for (delimiter* d = closer; d && d != opener;) {
        delimiter* prev = d->previous;
        cmark_inline_parser_remove_delimiter(ip, d);
        d = prev;
    }
    cmark_inline_parser_remove_delimiter(ip, opener);
    return res;
}

const char* type_string(cmark_syntax_extension*, cmark_node* node) {
    return cmark_node_get_type(node) == g_superscript ? "superscript" : "<unknown>";
}

int can_contain(cmark_syntax_extension*, cmark_node* node, cmark_node_type child) {
    if (cmark_node_get_type(node) != g_superscript) return false;
    return is_inline_type(child);
}

void html_render(cmark_syntax_extension*, cmark_html_renderer* renderer, cmark_node*, cmark_event_type ev,
                 int) {
    cmark_strbuf_puts(renderer->html, ev == CMARK_EVENT_ENTER ? "<sup>" : "</sup>");
}

cmark_syntax_extension* create() {
    cmark_syntax_extension* ext = cmark_syntax_extension_new("superscript");
    // The argument 1 asks for an inline node type, not a block type.
    g_superscript = cmark_syntax_extension_add_node(1);
    cmark_syntax_extension_set_get_type_string_func(ext, type_string);
    cmark_syntax_extension_set_can_contain_func(ext, can_contain);
    cmark_syntax_extension_set_html_render_func(ext, html_render);
    cmark_syntax_extension_set_match_inline_func(ext, match);
    cmark_syntax_extension_set_inline_from_delim_func(ext, insert);
    cmark_syntax_extension_set_emphasis(ext, 1);
    // The list belongs to an extension that lives as long as the process, so it must not come from
    // note_mem(), whose memory goes with a note.
    cmark_mem* mem = cmark_get_default_mem_allocator();
    // The list stores the character code itself in its data pointer; nothing is pointed to.
    cmark_llist* chars = cmark_llist_append(mem, nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>('^')));
    cmark_syntax_extension_set_special_inline_chars(ext, chars);
    return ext;
}

}  // namespace

cmark_syntax_extension* superscript_extension() {
    static cmark_syntax_extension* ext = create();
    return ext;
}

}  // namespace sorvik_markdown::cmark
