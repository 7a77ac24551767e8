/*
 * Turns attribute text into a tree of SyntaxNodes with a backtracking parser built around one
 * cursor, pos_. Each rule tries to match at the cursor: on success it moves past the match and
 * returns a node, on failure it returns nullopt with the cursor where it found it, so the caller
 * can try an alternative. The two public functions each run a new Parser, and only at that outer
 * level does a failed match become a SyntaxError. One entry point demands that the whole input
 * matches, the other accepts a matching prefix.
 */
#include "sorvik-markdown/src/attrs/attr_parser.hpp"

#include <optional>

namespace sorvik_markdown {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_char(char c) { return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // At least one item is required, so an empty or all-blank input fails with "kv or tags".
    std::expected<SyntaxNode, SyntaxError> attrs() {
        SyntaxNode node{"attrs", s_, {}};
        blanks();
        auto first = item();
        if (!first) return fail("kv or tags");
        node.children.push_back(std::move(*first));
        blanks();
        repeat_items(node, [this] { return item(); });
        blanks();
        // Repetition simply stops at text it cannot match, so leftovers are detected here. "aa=1
        // ]" stops at the bracket and fails at position 5.
        if (pos_ != s_.size()) return fail("EOI");
        node.children.push_back(SyntaxNode{"EOI", s_.substr(pos_), {}});
        return node;
    }

    std::expected<SyntaxNode, SyntaxError> inline_sections() {
        auto section = inline_section();
        if (!section) return fail("inline_section");
        // The text covers just the consumed prefix, which tells the caller where the section
        // ended.
        SyntaxNode node{"inline_sections", s_.substr(0, pos_), {}};
        node.children.push_back(std::move(*section));
        return node;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t furthest_ = 0;
    std::string expected_;

    std::unexpected<SyntaxError> fail(std::string what) {
        if (pos_ >= furthest_) {
            furthest_ = pos_;
            expected_ = std::move(what);
        }
        return std::unexpected(SyntaxError{furthest_, expected_});
    }

    bool at_end() const { return pos_ >= s_.size(); }
    // '\0' stands for the end of input. It equals none of the characters the rules compare with,
    // so they need no bounds check of their own.
    char peek() const { return at_end() ? '\0' : s_[pos_]; }
    void blanks() {
        while (!at_end() && is_ws(s_[pos_])) ++pos_;
    }

    // Zero or more steps of: optional ",", blanks, item; a failed step leaves no trace.
    template <class Item>
    void repeat_items(SyntaxNode& node, Item&& next) {
        // Ends because each matched item consumes at least two characters. The comma is optional,
        // so ".note.big" gives two items with nothing between them.
        for (;;) {
            // Saved before the comma, so a trailing one is handed back: "aa=1," leaves the cursor
            // at 4 and attrs() then fails with "EOI".
            std::size_t save = pos_;
            if (peek() == ',') ++pos_;
            blanks();
            auto it = next();
            if (!it) {
                pos_ = save;
                return;
            }
            node.children.push_back(std::move(*it));
        }
    }

    // The alternatives cannot compete: a kv starts with a letter or '.', tags start with '#'.
    std::optional<SyntaxNode> item() {
        if (auto k = kv()) return k;
        return tags();
    }

    std::optional<SyntaxNode> ident() {
        std::size_t b = pos_;
        char c = peek();
        if (!(is_ascii_alpha(c) || c == '.')) return std::nullopt;
        std::size_t i = pos_ + 1;
        while (i < s_.size() && is_ident_char(s_[i])) ++i;
        // A first character alone is not enough: "." and the "x" of "x=1" are both rejected, while
        // "id" and ".b" pass.
        if (i - pos_ < 2) return std::nullopt;
        pos_ = i;
        return SyntaxNode{"ident", s_.substr(b, i - b), {}};
    }

    // No blanks are allowed around '='. A name alone is a complete kv with one child, and "aa="
    // gets an empty compact_string as its second.
    std::optional<SyntaxNode> kv() {
        std::size_t b = pos_;
        auto id = ident();
        if (!id) return std::nullopt;
        SyntaxNode node{"kv", {}, {}};
        node.children.push_back(std::move(*id));
        if (peek() == '=') {
            ++pos_;
            // The quoted form has to be tried first, because compact_string also accepts '"' and
            // would end at the first blank inside the quotes.
            if (auto q = double_quoted()) node.children.push_back(std::move(*q));
            else node.children.push_back(compact_string());
        }
        node.text = s_.substr(b, pos_ - b);
        return node;
    }

    std::optional<SyntaxNode> double_quoted() {
        if (peek() != '"') return std::nullopt;
        // The next quote always closes the string; there are no escapes. The node's text keeps
        // both quotes.
        std::size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) return std::nullopt;
        SyntaxNode node{"double_quoted_string", s_.substr(pos_, close + 1 - pos_), {}};
        pos_ = close + 1;
        return node;
    }

    // Cannot fail: when a stop character or the end comes at once, the text is empty.
    SyntaxNode compact_string() {
        std::size_t b = pos_;
        while (!at_end() && !is_ws(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != ']' && s_[pos_] != '}') ++pos_;
        return SyntaxNode{"compact_string", s_.substr(b, pos_ - b), {}};
    }

    // Length of a tag-value stop character at i (0 when s_[i] may be part of a tag).
    std::size_t tag_stop(std::size_t i) const {
        // Reads s_[i] unchecked, so i must be below s_.size().
        char c = s_[i];
        if (is_ws(c) || c == ',' || c == ']' || c == '}' || c == '.' || c == ';') return 1;
        std::string_view rest = s_.substr(i);
        // U+FF0C fullwidth comma, U+3002 ideographic full stop, U+FF1B fullwidth semicolon
        if (rest.starts_with("\xEF\xBC\x8C") || rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x9B"))
            return 3;
        return 0;
    }

    std::optional<SyntaxNode> tag() {
        if (peek() != '#') return std::nullopt;
        std::size_t i = pos_ + 1;
        while (i < s_.size() && tag_stop(i) == 0) ++i;
        // A lone '#' is no tag. A later '#' is not a stop, so "#a#b" is a single tag.
        if (i == pos_ + 1) return std::nullopt;
        SyntaxNode node{"tag", s_.substr(pos_, i - pos_), {}};
        pos_ = i;
        return node;
    }

    // Only blanks may separate the tags of one node; a comma ends it, so "#a #b, #c" becomes two
    // tags nodes when read by attrs().
    std::optional<SyntaxNode> tags() {
        std::size_t b = pos_;
        auto first = tag();
        if (!first) return std::nullopt;
        SyntaxNode node{"tags", {}, {}};
        node.children.push_back(std::move(*first));
        for (;;) {
            // Restoring this position keeps trailing blanks out of the node's text and leaves them
            // to the caller.
            std::size_t save = pos_;
            blanks();
            auto t = tag();
            if (!t) {
                pos_ = save;
                break;
            }
            node.children.push_back(std::move(*t));
        }
        node.text = s_.substr(b, pos_ - b);
        return node;
    }

    // Unlike attrs(), this takes kv items only, so a '#' tag inside the braces of an inline
    // section makes the section fail.
    std::optional<SyntaxNode> attr() {
        std::size_t b = pos_;
        blanks();
        auto first = kv();
        if (!first) {
            // The leading blanks were already skipped and must be given back.
            pos_ = b;
            return std::nullopt;
        }
        SyntaxNode node{"attr", {}, {}};
        node.children.push_back(std::move(*first));
        blanks();
        repeat_items(node, [this] { return kv(); });
        blanks();
        node.text = s_.substr(b, pos_ - b);
        return node;
    }

    // For "{aa=1}#text#" the attr is "aa=1", the content is "text", and the section's text is all
    // 12 characters.
    std::optional<SyntaxNode> inline_section() {
        std::size_t b = pos_;
        auto reset = [&] {
            pos_ = b;
            return std::nullopt;
        };
        if (peek() != '{') return reset();
        ++pos_;
        auto a = attr();
        if (!a || peek() != '}') return reset();
        ++pos_;
        if (peek() != '#') return reset();
        ++pos_;
        std::size_t c0 = pos_;
        while (!at_end() && s_[pos_] != '#') ++pos_;
        // Content must be non-empty and closed by '#', so "{aa=1}##" and "{aa=1}#text" are both
        // refused.
        if (pos_ == c0 || at_end()) return reset();
        SyntaxNode content{"inline_content", s_.substr(c0, pos_ - c0), {}};
        ++pos_;
        SyntaxNode node{"inline_section", s_.substr(b, pos_ - b), {}};
        node.children.push_back(std::move(*a));
        node.children.push_back(std::move(content));
        return node;
    }
};

}  // namespace

std::expected<SyntaxNode, SyntaxError> MdAttrParser::parse_attrs_rule(std::string_view input) {
    return Parser(input).attrs();
}

std::expected<SyntaxNode, SyntaxError> MdAttrParser::parse_inline_sections(std::string_view input) {
    return Parser(input).inline_sections();
}

}  // namespace sorvik_markdown
