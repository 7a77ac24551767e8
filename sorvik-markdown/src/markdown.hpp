#pragma once
// The Markdown renderer: one note's Markdown to HTML in one call.
//
// CommonMark (cmark-gfm) with tables, autolinks, task lists, footnotes, superscript
// ("^x^") and description lists; the program's typographic replacements and emoji short
// codes; then the program's own syntax on the rendered HTML (attribute lists, marks,
// double-bracket links, macro paragraphs, heading anchors, tables of contents).
//
// Everything that depends on the site is asked of the two callbacks in MdRenderOptions.
// The renderer keeps no state between calls and may run on many threads at once; the
// callbacks are invoked on the rendering thread, within the call, in document order,
// and must be safe to call from any thread that renders.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/macros/macro_context.hpp"

namespace sorvik_markdown {

// A link resolver's answer: the URL to use and, optionally, a title.
struct LinkTarget {
    std::string url;
    std::optional<std::string> title;
};

struct MdRenderOptions {
    // Called with a link URL (after the brace encoding: "notes/{a+b}.md" arrives as
    // "notes/a%2Bb.md"; an empty URL too, but never one that starts with "#") and with the
    // target written inside "[[" and "]]" (unchanged, "a|b" included). Nothing leaves the
    // link as written. For a Markdown link an answer whose URL equals the URL as parsed
    // changes nothing, title included.
    std::function<std::optional<LinkTarget>(std::string_view)> link_resolver;

    // Called once per macro paragraph ("<p>{{ ns::name(args) }}</p>", optionally with an
    // attribute-list line before the call) with its own copy of the parsed call. The
    // answer is HTML that replaces the paragraph; nothing leaves the paragraph as written.
    // "sorvik::toc" paragraphs reach the handler too; the renderer expands whatever the
    // handler leaves of them itself.
    std::function<std::optional<std::string>(macros::MacroContext)> macro_handler;

    // Options with neither callback set.
    static MdRenderOptions defaults() { return {}; }
};

// Renders the Markdown (UTF-8, front matter already removed). No error result; the HTML
// has no wrapper element ("Hello" gives "<p>Hello</p>\n").
std::string markdown_to_html(std::string_view markdown, const MdRenderOptions& options);

// The same HTML as a document for further passes over it: the tree of
// utils::html::Document::parse("<html>" + markdown_to_html(markdown, options) + "</html>"),
// serialising to the same text (the renderer's own tree when that parses alike).
utils::html::Document markdown_to_dom(std::string_view markdown, const MdRenderOptions& options);

// SipHash-1-3 with both keys zero over the text's bytes followed by one 0xFF byte.
std::uint64_t hash_str(std::string_view text);

}  // namespace sorvik_markdown
