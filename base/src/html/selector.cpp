// The small selector language: comma lists of compound selectors.
#include "base/src/html/arena.hpp"

namespace utils::html {
namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass whole. Backslash escapes are
// not supported.
bool is_ident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// A cursor, i_, moves over the text once. Each method starts where the one before it stopped, and
// an error reports the offset reached.
class SelectorParser {
public:
    explicit SelectorParser(std::string_view s) : s_(s) {}

    Result<std::vector<Selector::Compound>> run() {
        std::vector<Selector::Compound> out;
        // Each comma demands another compound, so "a," fails with "empty selector". There are no
        // combinators: "div p" stops at offset 4 with "unexpected character".
        for (;;) {
            skip_space();
            auto c = compound();
            if (!c) return fail(std::move(c.error()));
            out.push_back(std::move(*c));
            skip_space();
            if (i_ == s_.size()) return out;
            if (s_[i_] != ',') return error("unexpected character");
            ++i_;
        }
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;

    std::unexpected<Error> error(std::string_view what) {
        return fail("invalid selector \"" + std::string(s_) + "\": " + std::string(what) + " at offset " +
                    std::to_string(i_));
    }
    void skip_space() {
        while (i_ < s_.size() && is_space(s_[i_])) ++i_;
    }
    // May return an empty view without moving; the caller decides whether that is an error.
    std::string_view ident() {
        std::size_t b = i_;
        while (i_ < s_.size() && is_ident(s_[i_])) ++i_;
        return s_.substr(b, i_ - b);
    }

    // Reads a tag or "*", then any number of ".class", "#id" and "[attr]" parts with no space
    // between them. For example, "A.x[href=y]" gives the tag "a", the class "x" and the attribute
    // pair href, "y".
    Result<Selector::Compound> compound() {
        Selector::Compound c;
        bool any = false;
        if (i_ < s_.size() && s_[i_] == '*') {
            ++i_;
            // "*" leaves the tag empty, which matches_compound takes as no condition. The flag
            // keeps it apart from a selector with nothing in it.
            any = true;
        } else if (auto tag = ident(); !tag.empty()) {
            c.tag = lower(tag);
            any = true;
        }
        while (i_ < s_.size()) {
            char k = s_[i_];
            if (k == '.' || k == '#') {
                ++i_;
                auto name = ident();
                if (name.empty()) return error("missing name");
                // "#x" is stored as the attribute test id = "x". Class names and values keep their
                // case; only tag and attribute names are lowered.
                if (k == '.') c.classes.emplace_back(name);
                else c.attrs.emplace_back("id", std::string(name));
            } else if (k == '[') {
                ++i_;
                skip_space();
                auto name = ident();
                if (name.empty()) return error("missing attribute name");
                skip_space();
                // No value means the attribute only has to be present, as in "[href]". A quoted
                // empty value is different: it requires the attribute to be empty.
                std::optional<std::string> value;
                if (i_ < s_.size() && s_[i_] == '=') {
                    ++i_;
                    skip_space();
                    if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'')) {
                        // The value runs to the next quote of the same kind, so it can hold "]",
                        // commas or the other quote.
                        auto close = s_.find(s_[i_], i_ + 1);
                        if (close == std::string_view::npos) return error("unclosed quote");
                        value = std::string(s_.substr(i_ + 1, close - i_ - 1));
                        i_ = close + 1;
                    } else {
                        auto v = ident();
                        if (v.empty()) return error("missing attribute value");
                        value = std::string(v);
                    }
                    skip_space();
                }
                if (i_ >= s_.size() || s_[i_] != ']') return error("expected \"]\"");
                ++i_;
                c.attrs.emplace_back(lower(name), std::move(value));
            } else {
                break;
            }
            any = true;
        }
        if (!any) return error("empty selector");
        return c;
    }
};

// Compares whole words between spaces, case included, so "btn" does not match class="btn-large".
bool has_class(const Node& node, std::string_view cls) {
    auto value = node.attr("class");
    if (!value) return false;
    std::string_view v = *value;
    std::size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && is_space(v[i])) ++i;
        // b equals i after trailing spaces; the test below keeps that empty word from matching.
        std::size_t b = i;
        while (i < v.size() && !is_space(v[i])) ++i;
        if (i > b && v.substr(b, i - b) == cls) return true;
    }
    return false;
}

// Every condition must hold, and a missing attribute fails even when no value was asked for.
bool matches_compound(const Node& node, const Selector::Compound& c) {
    if (!c.tag.empty() && !same_name(node.tag_name(), c.tag)) return false;
    for (const auto& cls : c.classes)
        if (!has_class(node, cls)) return false;
    for (const auto& [name, value] : c.attrs) {
        auto v = node.attr(name);
        if (!v || (value && *v != *value)) return false;
    }
    return true;
}

}  // namespace

Result<Selector> Selector::parse(std::string_view text) {
    auto alts = SelectorParser(text).run();
    if (!alts) return fail(std::move(alts.error()));
    Selector s;
    s.alternatives_ = std::move(*alts);
    return s;
}

bool Selector::matches(const Node& node) const {
    if (!node.is_element()) return false;
    for (const auto& c : alternatives_)
        if (matches_compound(node, c)) return true;
    return false;
}

// Looks below this node only, never at the node itself. An element that matches several
// alternatives is still listed once.
std::vector<Node*> Node::select(const Selector& selector) const {
    std::vector<Node*> out;
    for (Node* n = first_; n; n = next_in_walk(n, this))
        if (selector.matches(*n)) out.push_back(n);
    return out;
}

std::vector<Node*> Node::select(std::string_view selector) const {
    auto s = Selector::parse(selector);
    // An invalid selector gives the same empty list as one without matches. Call Selector::parse
    // to get the error.
    if (!s) return {};
    return select(*s);
}

}  // namespace utils::html
