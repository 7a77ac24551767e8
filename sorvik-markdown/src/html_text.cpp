#include "sorvik-markdown/src/html_text.hpp"

namespace sorvik_markdown {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One past the tag starting at html[p] == '<', or npos when it is not a complete tag.
std::size_t tag_end(std::string_view html, std::size_t p) {
    std::size_t i = p + 1;
    if (i < html.size() && html[i] == '/') ++i;
    if (i >= html.size() || !is_alpha(html[i])) return std::string_view::npos;
    char quote = 0;
    for (; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // Quotes open a value only after "=" (possibly with blanks between).
            std::size_t k = i;
            while (k > p && (html[k - 1] == ' ' || html[k - 1] == '\t' || html[k - 1] == '\n')) --k;
            if (k > p && html[k - 1] == '=') quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string unescape_text_quotes(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t i = 0;
    while (i < html.size()) {
        std::size_t next = html.find_first_of("<&", i);
        if (next == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, next - i));
        if (html[next] == '&') {
            if (html.substr(next, 6) == "&quot;") {
                out += '"';
                i = next + 6;
            } else {
                out += '&';
                i = next + 1;
            }
            continue;
        }
        std::size_t end = tag_end(html, next);
        if (end == std::string_view::npos) {
            out += '<';
            i = next + 1;
        } else {
            out.append(html.substr(next, end - next));
            i = end;
        }
    }
    return out;
}

}  // namespace sorvik_markdown
