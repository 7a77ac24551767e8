/*
 * Renders a Markdown string to HTML through cmark-gfm, building a new parser for each call and
 * sharing only the looked-up strikethrough extension between calls.
 */
#include "tpls/src/functions/markdown_filter.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>

namespace tpls {

namespace {

cmark_syntax_extension* strikethrough() {
    // The static's initialiser runs once, even with several threads calling, and registration
    // comes before the lookup because cmark finds only registered extensions.
    static cmark_syntax_extension* extension = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return cmark_find_syntax_extension("strikethrough");
    }();
    return extension;
}

std::string render_html(const std::string& markdown) {
    const int options = CMARK_OPT_UNSAFE;
    std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(cmark_parser_new(options), cmark_parser_free);
    if (cmark_syntax_extension* ext = strikethrough()) cmark_parser_attach_syntax_extension(parser.get(), ext);
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, void (*)(cmark_node*)> doc(cmark_parser_finish(parser.get()), cmark_node_free);
    // The renderer borrows the parser's extension list, so the parser must still be alive here;
    // locals are destroyed in reverse order, which frees it last.
    std::unique_ptr<char, void (*)(void*)> html(
        cmark_render_html(doc.get(), options, cmark_parser_get_syntax_extensions(parser.get())), std::free);
    return html ? std::string(html.get()) : std::string();
}

}  // namespace

temra::Result<temra::Json> FuncMarkdownHtml::filter(const temra::Json& value, const temra::Args&) const {
    if (!value.is_string()) return std::unexpected(temra::Error::msg("content not valid markdown format"));
    return temra::Json(render_html(value.get_ref<const std::string&>()));
}

}  // namespace tpls
