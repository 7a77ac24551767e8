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
    constexpr std::string_view kQuot = "&quot;";
    if (html.find(kQuot) == std::string_view::npos) return std::string(html);
    std::string out;
    out.reserve(html.size());
    // Text runs between tags get their "&quot;"s replaced; tags are copied as they are.
    auto copy_text = [&](std::string_view text) {
        for (std::size_t pos; (pos = text.find(kQuot)) != std::string_view::npos;) {
            out.append(text.substr(0, pos));
            out += '"';
            text.remove_prefix(pos + kQuot.size());
        }
        out.append(text);
    };
    std::size_t i = 0;
    while (i < html.size()) {
        std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        std::size_t end = tag_end(html, lt);
        if (end == std::string_view::npos) {
            copy_text(html.substr(i, lt + 1 - i));
            i = lt + 1;
            continue;
        }
        copy_text(html.substr(i, lt - i));
        out.append(html.substr(lt, end - lt));
        i = end;
    }
    copy_text(html.substr(std::min(i, html.size())));
    return out;
}

}  // namespace sorvik_markdown
