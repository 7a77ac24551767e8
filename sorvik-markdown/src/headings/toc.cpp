/*
 * Writes a nested Markdown list from the collected headings, renders it to HTML and puts it in
 * place of two kinds of placeholder. toc_transform2 handles the fixed paragraph first and then
 * hands the changed text to toc_macro, which handles macro calls; both build their list with
 * md_toc. The html string is edited in place, and the result tells whether anything was replaced.
 */
#include <algorithm>

#include "base/src/log.hpp"
#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/src/headings/headings.hpp"
#include "sorvik-markdown/src/macros/include_args.hpp"
#include "sorvik-markdown/src/macros/macro_parser.hpp"
#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown {

std::string md_toc(const std::vector<HeadingMeta>& headings, std::uint64_t max_level) {
    if (headings.empty()) return "";
    // The minimum is taken over all headings, even those left out below, so h.level - m cannot go
    // below zero. If it exceeds max_level, the result is empty.
    std::uint64_t m = std::min_element(headings.begin(), headings.end(), [](auto& a, auto& b) {
                          return a.level < b.level;
                      })->level;
    std::string out;
    bool first = true;
    for (const auto& h : headings) {
        if (h.level > max_level) continue;
        if (!first) out += '\n';
        first = false;
        // With levels 2, 3 and 4 in the list, m is 2 and the indents are 0, 4 and 8 spaces.
        out.append(4 * (h.level - m), ' ');
        out += "* [" + h.title + "](#" + h.id + ")";
    }
    return out;
}

bool toc_transform2(const std::vector<HeadingMeta>& headings, std::string& html) {
    constexpr std::string_view kToc = "<p>[TOC]</p>";
    bool replaced = html.find(kToc) != std::string::npos;
    if (replaced) {
        std::string div = "<div class=\"md-toc\">" + cmark::render_plain_html(md_toc(headings, 3)) + "</div>";
        std::string out;
        std::size_t last = 0;
        // Searching goes on behind the placeholder in the old text, so the inserted list is not
        // scanned for further placeholders in this loop.
        for (std::size_t pos = html.find(kToc); pos != std::string::npos; pos = html.find(kToc, last)) {
            out.append(html, last, pos - last);
            out += div;
            last = pos + kToc.size();
        }
        out.append(html, last);
        html = std::move(out);
    }
    bool expanded = macros::toc_macro(headings, html);
    return replaced || expanded;
}

namespace macros {

bool toc_macro(const std::vector<HeadingMeta>& headings, std::string& html) {
    // A cheap test that spares most work: without "{{" there is no macro to look for.
    if (html.find("{{") == std::string::npos) return false;
    bool expanded = false;
    auto out = regexes().RE_MACRO.replace_all(html, [&](const temra::regex::Captures& m, std::string& o) {
        auto call = parse_macro(*m.name("cont"));
        // Text that does not parse, or that calls another macro, is written back unchanged.
        if (!call || call->fullname() != "sorvik::toc") {
            o += m.whole();
            return;
        }
        auto args = TocArgs::try_from(call->args);
        if (!args) {
            LOG_ERROR("sorvik_markdown::macros", "can not recognize toc arguments: {}", args.error().to_string());
            o += m.whole();
            return;
        }
        o += cmark::render_plain_html(md_toc(headings, args->level.value_or(3)));
        expanded = true;
    });
    // When the replacement itself fails, html keeps its old content.
    if (!out) return false;
    html = std::move(*out);
    return expanded;
}

}  // namespace macros
}  // namespace sorvik_markdown
