/*
 * Rewrites a parsed note's tree in place, before it is rendered to HTML. iter_nodes branches on
 * each node's type: text literals go through text_transform, links through transform_link, which
 * may ask the resolver for a new URL and title. Both are written back only when something differs.
 * The tree's shape is never changed, so the walk can follow the nodes' own links while editing.
 */
#include "sorvik-markdown/src/text_transform.hpp"

#include <array>

#include "base/src/log.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-markdown/src/emoji/emoji.hpp"
#include "sorvik-markdown/src/regexes.hpp"

namespace sorvik_markdown {
namespace {

constexpr const char* kTarget = "sorvik_markdown";

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// Order decides where signs overlap: "<->" becomes "<→" because "->" runs before "<-", and "<=>"
// becomes "<⇒".
constexpr Replacement kTypography[] = {
    {"&quot;", "\""}, {"(C)", "©"}, {"(TM)", "™"}, {"(R)", "®"}, {"...", "…"},
    {"->", "→"},      {"<-", "←"},  {"=>", "⇒"},   {"<=", "⇐"},
};

// `from` must not be empty, or `last` would never advance and the loop would not end. The search
// resumes behind each match, so "...." gives "….".
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = text.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t last = 0;
    for (; pos != std::string::npos; pos = text.find(from, last)) {
        out.append(text, last, pos - last);
        out.append(to);
        last = pos + from.size();
    }
    out.append(text, last);
    text = std::move(out);
}

void replace_emoji(std::string& text) {
    std::size_t first = text.find(':');
    // A short code needs two colons; text with fewer is spared the regex.
    if (first == std::string::npos || text.find(':', first + 1) == std::string::npos) return;
    const auto& re = regexes().RE_EMOJI;
    auto out = re.replace_all(text, [](const temra::regex::Captures& m, std::string& o) {
        auto hit = emoji::lookup(*m.name("cont"));
        o += hit ? *hit : m.whole();
    });
    if (out) text = std::move(*out);
}

// `parsed` is kept apart from the working copy so that the final comparison notices brace encoding
// as well as a resolver's answer. A URL starting with "#" skips the resolver, yet its braces are
// still encoded.
void transform_link(cmark_node* link, const MdRenderOptions& options) {
    const char* raw = cmark_node_get_url(link);
    std::string parsed = raw ? raw : "";
    LOG_DEBUG(kTarget, "link url: {}", parsed);
    std::string url = parsed;
    if (url.find('{') != std::string::npos) {
        auto encoded = regexes().RE_URL_ENCODE.replace_all(url, [](const temra::regex::Captures& m, std::string& o) {
            o += urlencode::urlencode_strict(*m.name("cont"));
        });
        if (encoded) url = std::move(*encoded);
    }
    std::optional<std::string> title;
    if (!(!url.empty() && url.front() == '#') && options.link_resolver) {
        if (auto answer = options.link_resolver(url)) {
            url = std::move(answer->url);
            title = std::move(answer->title);
        }
    }
    if (url == parsed) return;
    cmark_node_set_url(link, url.c_str());
    if (title) cmark_node_set_title(link, title->c_str());
}

// Whether any replacement or a short code could apply; most texts have none.
bool may_change(std::string_view t) {
    // Must hold the first character of each `from` in kTypography, plus the colon; a missing one
    // would make text_transform return early and skip that replacement. The tests below may say
    // yes too often, as for ".." or "(Read", but must not miss a real case.
    static constexpr auto kStarts = [] {
        std::array<bool, 256> starts{};
        for (char c : std::string_view("&(.-<=:")) starts[static_cast<unsigned char>(c)] = true;
        return starts;
    }();
    bool colon = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (!kStarts[static_cast<unsigned char>(c)]) continue;
        char n = i + 1 < t.size() ? t[i + 1] : 0;
        switch (c) {
        case '&': if (t.substr(i, 6) == "&quot;") return true; break;
        case '(': if (n == 'C' || n == 'T' || n == 'R') return true; break;
        case '.': if (n == '.') return true; break;
        case '-': if (n == '>') return true; break;
        case '<': if (n == '-' || n == '=') return true; break;
        case '=': if (n == '>') return true; break;
        // The second colon anywhere in the text is enough; RE_EMOJI judges what stands between.
        case ':': if (colon) return true; colon = true; break;
        default: break;
        }
    }
    return false;
}

}  // namespace

std::string text_transform(std::string text) {
    if (!may_change(text)) return text;
    for (const auto& r : kTypography) replace_all(text, r.from, r.to);
    replace_emoji(text);
    return text;
}

void iter_nodes(cmark_node* root, const MdRenderOptions& options) {
    // Pre-order over the tree through the nodes' own links (no iterator object).
    for (cmark_node* node = root; node;) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: {
            const char* lit = cmark_node_get_literal(node);
            if (!lit || !may_change(lit)) break;
            std::string next = text_transform(lit);
            if (next != lit) cmark_node_set_literal(node, next.c_str());
            break;
        }
        case CMARK_NODE_LINK:
            transform_link(node, options);
            break;
        default:
            break;
        }
        // Children come first. From a leaf the loop climbs until a node has a next sibling, so the
        // last text of one paragraph leads to the following paragraph.
        if (cmark_node* child = cmark_node_first_child(node)) {
            node = child;
            continue;
        }
        while (node && node != root && !cmark_node_next(node)) node = cmark_node_parent(node);
        // Null or root here means that everything below root was visited; siblings of root stay
        // out of the walk.
        node = node && node != root ? cmark_node_next(node) : nullptr;
    }
}

}  // namespace sorvik_markdown
