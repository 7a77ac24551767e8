// The description-list block extension.
//
// A line "  : details" (up to three spaces before the colon, then a blank) turns the
// paragraph before it into a term and opens a details block; the paragraph may be still
// open (no blank line between) or closed (a blank line between). Further ": " lines give
// the same term more details. Lines indented by two spaces, and blank lines, continue a
// details block. After parsing, runs of terms and details are wrapped in one list node.
#include <cmark-gfm.h>
#include <cmark-gfm/render.h>

#include <vector>

#include "sorvik-markdown/src/cmark/extensions.hpp"
#include "sorvik-markdown/src/cmark/note_memory.hpp"

namespace sorvik_markdown::cmark {
namespace {

cmark_node_type g_list = CMARK_NODE_NONE;
cmark_node_type g_term = CMARK_NODE_NONE;
cmark_node_type g_details = CMARK_NODE_NONE;

// Whether the parse running on this thread opened a details block; lets the grouping
// pass skip the tree walk for the many notes without description lists.
thread_local bool t_opened_details = false;

bool is_blank_char(unsigned char c) { return c == ' ' || c == '\t'; }

cmark_node* open_block(cmark_syntax_extension* self, int indented, cmark_parser* parser, cmark_node* parent,
                       unsigned char* input, int len) {
    if (indented) return nullptr;
    int first = cmark_parser_get_first_nonspace(parser);
    if (first + 1 >= len || input[first] != ':' || !is_blank_char(input[first + 1])) return nullptr;

    cmark_node* term = nullptr;
    cmark_node* before = nullptr;
    if (cmark_node_get_type(parent) == CMARK_NODE_PARAGRAPH) {
        term = parent;
    } else if ((before = cmark_node_last_child(parent))) {
        if (cmark_node_get_type(before) == CMARK_NODE_PARAGRAPH) term = before;
        else if (cmark_node_get_type(before) != g_details) return nullptr;
    } else {
        return nullptr;
    }
    if (term) {
        if (!cmark_node_set_type(term, g_term)) return nullptr;
        cmark_node_set_syntax_extension(term, self);
    }
    cmark_node* details =
        cmark_parser_add_child(parser, parent, g_details, cmark_parser_get_first_nonspace_column(parser));
    cmark_node_set_syntax_extension(details, self);
    t_opened_details = true;
    cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input),
                                first + 2 - cmark_parser_get_offset(parser), 0);
    return details;
}

int match_block(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input, int, cmark_node* container) {
    if (cmark_node_get_type(container) != g_details) return 0;
    if (cmark_parser_is_blank(parser)) return 1;
    if (cmark_parser_get_indent(parser) >= 2) {
        cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input), 2, 1);
        return 1;
    }
    return 0;
}

int can_contain(cmark_syntax_extension*, cmark_node* node, cmark_node_type child) {
    cmark_node_type t = cmark_node_get_type(node);
    if (t == g_list) return child == g_term || child == g_details;
    if (t == g_term) return is_inline_type(child);
    if (t == g_details) return is_block_type(child) && child != CMARK_NODE_ITEM;
    return false;
}

int contains_inlines(cmark_syntax_extension*, cmark_node* node) { return cmark_node_get_type(node) == g_term; }

const char* type_string(cmark_syntax_extension*, cmark_node* node) {
    cmark_node_type t = cmark_node_get_type(node);
    return t == g_list ? "description_list" : t == g_term ? "description_term" : "description_details";
}

void cr(cmark_strbuf* html) {
    if (html->size && html->ptr[html->size - 1] != '\n') cmark_strbuf_putc(html, '\n');
}

void html_render(cmark_syntax_extension*, cmark_html_renderer* renderer, cmark_node* node, cmark_event_type ev,
                 int) {
    cmark_strbuf* html = renderer->html;
    bool enter = ev == CMARK_EVENT_ENTER;
    cmark_node_type t = cmark_node_get_type(node);
    if (t == g_list) {
        cr(html);
        cmark_strbuf_puts(html, enter ? "<dl>\n" : "</dl>\n");
    } else if (t == g_term) {
        if (enter) {
            cr(html);
            cmark_strbuf_puts(html, "<dt>");
        } else {
            cmark_strbuf_puts(html, "</dt>\n");
        }
    } else {
        cr(html);
        cmark_strbuf_puts(html, enter ? "<dd>\n" : "</dd>\n");
    }
}

bool is_entry(cmark_node* n) {
    cmark_node_type t = cmark_node_get_type(n);
    return t == g_term || t == g_details;
}

// Wraps every run of terms and details in one list node, in `root` and every block below
// it (an explicit stack: block quotes may nest deeply).
void group(cmark_syntax_extension* self, cmark_node* root) {
    std::vector<cmark_node*> pending{root};
    while (!pending.empty()) {
        cmark_node* parent = pending.back();
        pending.pop_back();
        for (cmark_node* child = cmark_node_first_child(parent); child;) {
            if (!is_entry(child)) {
                if (is_block_type(cmark_node_get_type(child))) pending.push_back(child);
                child = cmark_node_next(child);
                continue;
            }
            cmark_node* list = cmark_node_new_with_mem(g_list, note_mem());
            cmark_node_set_syntax_extension(list, self);
            cmark_node_insert_before(child, list);
            while (child && is_entry(child)) {
                cmark_node* next = cmark_node_next(child);
                if (cmark_node_get_type(child) == g_details) pending.push_back(child);
                cmark_node_append_child(list, child);
                child = next;
            }
        }
    }
}

cmark_node* postprocess(cmark_syntax_extension* self, cmark_parser*, cmark_node* root) {
    if (!t_opened_details) return root;
    t_opened_details = false;
    group(self, root);
    return root;
}

cmark_syntax_extension* create() {
    cmark_syntax_extension* ext = cmark_syntax_extension_new("description_lists");
    g_list = cmark_syntax_extension_add_node(0);
    g_term = cmark_syntax_extension_add_node(0);
    g_details = cmark_syntax_extension_add_node(0);
    cmark_syntax_extension_set_open_block_func(ext, open_block);
    cmark_syntax_extension_set_match_block_func(ext, match_block);
    cmark_syntax_extension_set_can_contain_func(ext, can_contain);
    cmark_syntax_extension_set_contains_inlines_func(ext, contains_inlines);
    cmark_syntax_extension_set_get_type_string_func(ext, type_string);
    cmark_syntax_extension_set_html_render_func(ext, html_render);
    cmark_syntax_extension_set_postprocess_func(ext, postprocess);
    return ext;
}

}  // namespace

cmark_syntax_extension* description_list_extension() {
    static cmark_syntax_extension* ext = create();
    return ext;
}

}  // namespace sorvik_markdown::cmark
