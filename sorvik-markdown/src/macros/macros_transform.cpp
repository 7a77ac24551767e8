/*
 * Swaps macro paragraphs in the rendered HTML for handler output; a call that fails to parse and a
 * handler without an answer share one path, which copies the match back unchanged.
 */
#include "sorvik-markdown/src/macros/macros_transform.hpp"

#include "base/src/log.hpp"
#include "sorvik-markdown/src/macros/macro_parser.hpp"
#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown::macros {

void macros_transform(std::string& html, const MdRenderOptions& options) {
    if (!options.macro_handler || html.find("{{") == std::string::npos) return;
    auto out = regexes().RE_MACRO.replace_all(html, [&](const temra::regex::Captures& m, std::string& o) {
        std::string_view cont = *m.name("cont");
        LOG_DEBUG("sorvik_markdown::macros", "macro call: {}", cont);
        auto call = parse_macro(cont);
        std::optional<std::string> answer;
        if (call) answer = options.macro_handler(std::move(*call));
        if (!answer) {
            o += m.whole();
            return;
        }
        auto attr_line = m.get(1);
        // Only a bare "<table>" tag counts. The paragraph written here is emptied later by
        // block_element_pass, and block_attrs_transform then moves its attributes.
        if (answer->size() >= 7 && answer->starts_with("<table>") && attr_line) {
            o += "<p>";
            o += *attr_line;
            o += "</p>";
        }
        o += *answer;
    });
    if (out) html = std::move(*out);
}

}  // namespace sorvik_markdown::macros
