#pragma once
// cmark-gfm set up the renderer's way: one parse-and-render settings set for notes and a
// plain one (every extension and option off) for tables of contents.
#include <cmark-gfm.h>

#include <memory>
#include <string>
#include <string_view>

#include "sorvik-markdown/src/cmark/note_memory.hpp"

namespace sorvik_markdown::cmark {

// Parser and renderer options of a note: raw HTML passed through, footnotes, the full
// info string of fenced code; no smart punctuation, hard breaks or source positions.
int comark_opts();

// A parsed note: cmark-gfm's document tree with "table", "autolink", "tasklist",
// superscript and description lists attached, adjacent text nodes merged. Parser and tree
// live in a NoteMemory of their own, so the document is used and destroyed on the thread
// that parsed it.
class Document {
public:
    static Document parse(std::string_view markdown);
    Document(Document&& other) noexcept;
    Document& operator=(Document&&) = delete;
    ~Document();

    cmark_node* root() const { return root_; }
    // The reference HTML of the tree with the same settings.
    std::string render_html() const;

private:
    Document(std::unique_ptr<NoteMemory> memory, cmark_parser* parser, cmark_node* root)
        : memory_(std::move(memory)), parser_(parser), root_(root) {}
    std::unique_ptr<NoteMemory> memory_;  // everything of parser and tree; released last
    cmark_parser* parser_;
    cmark_node* root_;
};

// HTML of `markdown` with the plain settings: no extension, raw HTML omitted.
std::string render_plain_html(std::string_view markdown);

}  // namespace sorvik_markdown::cmark
