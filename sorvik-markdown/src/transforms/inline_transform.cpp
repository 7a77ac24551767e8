/*
 * Turns inline syntax into HTML tags and brace lists into element attributes. inline_transform and
 * inner_link_transform work on the masked text of a block, while block_transform runs on the
 * restored HTML. find_attr_list and apply_attrs are the shared halves of attribute handling, one
 * reading a list and the other putting it on a node. Whatever cannot be parsed or resolved stays
 * as written.
 */
#include "sorvik-markdown/src/transforms/inline_transform.hpp"

#include "base/src/log.hpp"
#include "sorvik-markdown/src/attrs/attr_parser.hpp"
#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown {
namespace {

using temra::regex::Captures;
using temra::regex::Regex;

// `re` must have a group named "cont": only that group survives between the new tags, and the
// signs around it are dropped.
void wrap_all(std::string& text, const Regex& re, std::string_view open, std::string_view close) {
    auto out = re.replace_all(text, [&](const Captures& m, std::string& o) {
        o += open;
        o += *m.name("cont");
        o += close;
    });
    if (out) text = std::move(*out);
}

void replace_every(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::string out;
    std::size_t last = 0;
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, last)) {
        out.append(text, last, pos - last);
        out.append(to);
        last = pos + from.size();
    }
    // With a non-empty `from`, `last` is still 0 only when nothing matched, so the text can stay
    // untouched.
    if (last == 0) return;
    out.append(text, last);
    text = std::move(out);
}

// The regex only proposes a candidate; the attribute parser decides. When it refuses, the matched
// text is returned unchanged and the replacement has no effect.
std::string span_for(const Captures& m) {
    std::string working(m.whole());
    auto parsed = MdAttrParser::parse_inline_sections(working);
    if (!parsed) return working;
    for (const auto& section : parsed->children) {
        const SyntaxNode* attr = nullptr;
        const SyntaxNode* content = nullptr;
        for (const auto& part : section.children) {
            if (part.rule == "attr") attr = &part;
            else if (part.rule == "inline_content") content = &part;
        }
        // A span needs both the attributes and the content; a section lacking either is left
        // alone.
        if (!attr || !content) continue;
        std::string span = "<span ";
        bool first = true;
        for (const auto& [name, value] : parse_attrs(*attr)) {
            if (!first) span += ' ';
            first = false;
            span += attr_text(name, value);
        }
        span += '>';
        span += content->text;
        span += "</span>";
        std::string section_text(section.text);
        replace_every(working, section_text, span);
    }
    return working;
}

}  // namespace

std::string inline_transform(std::string text) {
    const auto& re = regexes();
    if (text.find("==") != std::string::npos) wrap_all(text, re.RE_MARK, "<mark>", "</mark>");
    if (text.find('~') != std::string::npos) {
        // Double tildes must go first. RE_SUBSCRIPT on "~~a~~" would match "~~a~" and give
        // "<sub>~a</sub>~" instead of "<s>a</s>".
        wrap_all(text, re.RE_STRIKETHROUGH, "<s>", "</s>");
        wrap_all(text, re.RE_SUBSCRIPT, "<sub>", "</sub>");
    }
    if (text.find('{') != std::string::npos && text.find('#') != std::string::npos) {
        auto out = re.RE_INLINE_RANGE_EXTRAS.replace_all(text, [](const Captures& m, std::string& o) { o += span_for(m); });
        if (out) text = std::move(*out);
    }
    return text;
}

void inner_link_transform(std::string& text, const MdRenderOptions& options, const MaskedMarkup& markup) {
    if (text.find("[[") == std::string::npos) return;
    auto out = regexes().RE_INNER_LINK.replace_all(text, [&](const Captures& m, std::string& o) {
        // The resolver has to see the target with its masked pieces restored. An unresolved link
        // is put back still masked, because the caller restores the whole text afterwards.
        const std::string target = markup.restore(*m.name("cont"));
        std::string_view cont = target;
        LOG_DEBUG("sorvik_markdown", "inner link: {}", cont);
        std::optional<LinkTarget> answer;
        if (options.link_resolver) answer = options.link_resolver(cont);
        if (!answer) {
            o += m.whole();
            return;
        }
        std::string label;
        if (answer->title) {
            label = *answer->title;
        } else {
            // Without a title the label is the last path segment with each trailing ".md" removed:
            // "docs/setup.md" gives "setup", "a.md.md" gives "a".
            std::string_view name = cont;
            if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
            while (name.ends_with(".md")) name.remove_suffix(3);
            label = name;
        }
        o += "<a href=\"";
        o += answer->url;
        o += "\">";
        o += label;
        o += "</a>";
    });
    if (out) text = std::move(*out);
}

// The map yields the names in sorted order, joined by commas in data-extra, for example
// "class,id". block_attrs_transform splits that value again, so both must agree on the separator.
void apply_attrs(utils::html::Node& element, const std::map<std::string, std::string>& attrs) {
    std::string names;
    for (const auto& [name, value] : attrs) {
        element.set_attr(name, value);
        if (!names.empty()) names += ',';
        names += name;
    }
    element.set_attr("data-extra", names);
}

// The offsets span the whole regex match, including blanks it took around the braces, so a caller
// can cut it out in one piece. A list the parser rejects counts as not found.
std::optional<FoundAttrList> find_attr_list(const temra::regex::Regex& re, std::string_view text) {
    if (text.find('{') == std::string_view::npos) return std::nullopt;
    auto m = re.captures(text);
    if (!m || !*m) return std::nullopt;
    auto parsed = MdAttrParser::parse_attrs_rule(*(*m)->name("cont"));
    if (!parsed) return std::nullopt;
    return FoundAttrList{(*m)->start(), (*m)->end(), parse_attrs(*parsed)};
}

void block_transform(std::string& text, utils::html::Node& element) {
    auto found = find_attr_list(regexes().RE_BLOCK_EXTRAS, text);
    if (!found) return;
    // Copied first because `text` is rewritten next. Repeats of the same match go too: "{.x} a
    // {.x} b" becomes "a b".
    std::string whole = text.substr(found->start, found->end - found->start);
    replace_every(text, whole, "");
    apply_attrs(element, found->attrs);
}

}  // namespace sorvik_markdown
