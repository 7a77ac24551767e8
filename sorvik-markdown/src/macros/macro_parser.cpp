/*
 * Reads one macro call, such as sorvik::toc(level=2), first into a syntax tree and then into a
 * MacroContext. Parser is a recursive descent parser with one method per rule: a method returns
 * its node and leaves the position behind it, or returns nothing after noting what it expected.
 * parse_macro then walks the children of the call node, taking the identifiers as namespace and
 * name and merging the keyword arguments into one JSON object.
 */
#include "sorvik-markdown/src/macros/macro_parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/src/log.hpp"

namespace sorvik_markdown::macros {
namespace {

constexpr const char* kTarget = "sorvik_markdown::macros";

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // The whole input has to be one call, with blanks allowed around it. In "a::b() x" the call
    // itself parses, but the rest makes the parse fail at offset 7.
    std::expected<SyntaxNode, SyntaxError> run() {
        SyntaxNode node{"template", s_, {}};
        blanks();
        auto call = macro_call();
        if (!call) return error();
        node.children.push_back(std::move(*call));
        blanks();
        if (pos_ != s_.size()) return note("EOI"), error();
        node.children.push_back(SyntaxNode{"EOI", s_.substr(pos_), {}});
        return node;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    // The farthest offset at which a rule failed, together with what was expected there. It is not
    // moved back when pos_ is, so errors point at the deepest spot reached.
    std::size_t furthest_ = 0;
    std::string expected_ = "macro_call";

    void note(std::string what) {
        // At equal offsets the later note wins. For "a::b(c=)" the missing value is noted at
        // offset 7; the parser then goes back to offset 5 and misses ")" there, which is ignored
        // because 5 is less than 7.
        if (pos_ >= furthest_) {
            furthest_ = pos_;
            expected_ = std::move(what);
        }
    }
    std::unexpected<SyntaxError> error() const { return std::unexpected(SyntaxError{furthest_, expected_}); }

    // The zero byte at the end of input belongs to no character class used here, so loops over
    // peek() stop without a bounds test.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    void blanks() {
        while (pos_ < s_.size() && is_ws(s_[pos_])) ++pos_;
    }
    bool literal(std::string_view lit) {
        if (s_.substr(pos_).starts_with(lit)) {
            pos_ += lit.size();
            return true;
        }
        note("\"" + std::string(lit) + "\"");
        return false;
    }

    std::optional<SyntaxNode> ident() {
        if (!is_ident_start(peek())) {
            note("ident");
            return std::nullopt;
        }
        std::size_t b = pos_++;
        while (is_ident_char(peek())) ++pos_;
        return SyntaxNode{"ident", s_.substr(b, pos_ - b), {}};
    }

    // "-"? ("0" | [1-9][0-9]*), returning the end or npos.
    std::size_t integer_part(std::size_t i) const {
        if (i < s_.size() && s_[i] == '-') ++i;
        if (i >= s_.size() || !is_digit(s_[i])) return std::string_view::npos;
        // A leading zero is a whole number by itself: "007" reads as 0, and the remaining "07"
        // makes the call fail afterwards.
        if (s_[i] == '0') return i + 1;
        while (i < s_.size() && is_digit(s_[i])) ++i;
        return i;
    }

    std::optional<SyntaxNode> value() {
        std::size_t b = pos_;
        // The words are matched as prefixes. In "trueish" the rest "ish" is left over and fails as
        // neither a comma nor a closing bracket.
        for (std::string_view word : {"true", "false"})
            if (s_.substr(pos_).starts_with(word)) {
                pos_ += word.size();
                return SyntaxNode{"boolean", s_.substr(b, pos_ - b), {}};
            }
        char q = peek();
        if (q == '"' || q == '\'' || q == '`') {
            // The string runs to the next quote of the same kind; there are no escapes, but the
            // other two kinds may stand inside. With no closing quote, the code falls through to
            // the number test and fails there.
            std::size_t close = s_.find(q, pos_ + 1);
            if (close != std::string_view::npos) {
                pos_ = close + 1;
                return SyntaxNode{"string", s_.substr(b, pos_ - b), {}};
            }
        }
        std::size_t int_end = integer_part(pos_);
        if (int_end != std::string_view::npos) {
            // A dot belongs to the number only if a digit follows: "1.5" is a float, while "1."
            // reads as the int 1 and leaves the dot.
            if (int_end + 1 < s_.size() && s_[int_end] == '.' && is_digit(s_[int_end + 1])) {
                std::size_t e = int_end + 1;
                while (e < s_.size() && is_digit(s_[e])) ++e;
                pos_ = e;
                return SyntaxNode{"float", s_.substr(b, e - b), {}};
            }
            pos_ = int_end;
            return SyntaxNode{"int", s_.substr(b, int_end - b), {}};
        }
        note("boolean, string, float or int");
        return std::nullopt;
    }

    // On failure the position returns to the start of the key, so the caller can go on as if no
    // argument had been tried.
    std::optional<SyntaxNode> kwarg() {
        std::size_t b = pos_;
        auto key = ident();
        if (!key) return std::nullopt;
        blanks();
        if (!literal("=")) return pos_ = b, std::nullopt;
        blanks();
        auto v = value();
        if (!v) return pos_ = b, std::nullopt;
        SyntaxNode node{"kwarg", s_.substr(b, pos_ - b), {}};
        node.children.push_back(std::move(*key));
        node.children.push_back(std::move(*v));
        return node;
    }

    // Does not restore the position on failure, since run() then gives up. The node's children are
    // the two identifiers followed by the arguments, an order parse_macro relies on.
    std::optional<SyntaxNode> macro_call() {
        std::size_t b = pos_;
        SyntaxNode node{"macro_call", {}, {}};
        auto ns = ident();
        if (!ns) return std::nullopt;
        node.children.push_back(std::move(*ns));
        blanks();
        if (!literal("::")) return std::nullopt;
        blanks();
        auto name = ident();
        if (!name) return std::nullopt;
        node.children.push_back(std::move(*name));
        blanks();
        if (!literal("(")) return std::nullopt;
        blanks();
        // kwargs: kwarg ("," kwarg)* ","?, all optional as a whole
        if (auto first = kwarg()) {
            node.children.push_back(std::move(*first));
            for (;;) {
                std::size_t save = pos_;
                blanks();
                if (!literal(",")) {
                    // Gives back the blanks skipped while looking for a comma.
                    pos_ = save;
                    break;
                }
                blanks();
                auto next = kwarg();
                // The failed attempt has put the position back behind the comma and its blanks.
                // After "c=1, d" the closing bracket is then missing, and the reported error is
                // the "=" expected after d.
                if (!next) {
                    // the optional trailing comma
                    break;
                }
                node.children.push_back(std::move(*next));
            }
        }
        blanks();
        if (!literal(")")) return std::nullopt;
        // The text can be set only now that the end of the call is known.
        node.text = s_.substr(b, pos_ - b);
        return node;
    }
};

std::string_view strip_quote_chars(std::string_view v) {
    auto quote = [](char c) { return c == '"' || c == '\'' || c == '`'; };
    while (!v.empty() && quote(v.front())) v.remove_prefix(1);
    while (!v.empty() && quote(v.back())) v.remove_suffix(1);
    return v;
}

utils::Result<nlohmann::json> read_value(const SyntaxNode& v) {
    if (v.rule == "boolean") return nlohmann::json(v.text == "true");
    if (v.rule == "string") return nlohmann::json(std::string(strip_quote_chars(v.text)));
    if (v.rule == "int") {
        std::int64_t n = 0;
        auto [ptr, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
        // Catches values outside the int64_t range: 9223372036854775808 is one too many and gives
        // "invalid number".
        if (ec != std::errc() || ptr != v.text.data() + v.text.size()) return utils::fail("invalid number");
        return nlohmann::json(n);
    }
    // What remains is a float. strtod needs a terminated string, hence the copy; so many digits
    // that the value overflows give infinity, which JSON cannot hold and which becomes null.
    double d = std::strtod(std::string(v.text).c_str(), nullptr);
    return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
}

std::string shown(const std::optional<std::string>& key) { return key ? "Some(\"" + *key + "\")" : "None"; }
std::string shown(const std::optional<nlohmann::json>& value) { return value ? "Some(" + value->dump() + ")" : "None"; }

// One kwarg node as an object with its one member.
utils::Result<nlohmann::json> parse_kwarg(const SyntaxNode& kwarg) {
    nlohmann::json out = nlohmann::json::object();
    std::optional<std::string> key;
    std::optional<nlohmann::json> value;
    for (const auto& child : kwarg.children) {
        if (child.rule == "ident") {
            key = std::string(child.text);
        } else {
            auto v = read_value(child);
            if (!v) return utils::fail(std::move(v.error()));
            value = std::move(*v);
        }
        LOG_DEBUG(kTarget, "k={}, v={}", shown(key), shown(value));
        // The key comes first and the value second, so the member is stored on the second pass.
        if (key && value) {
            out[*key] = std::move(*value);
            key.reset();
            value.reset();
        }
    }
    return out;
}

}  // namespace

std::expected<SyntaxNode, SyntaxError> MdMacroParser::parse_template(std::string_view input) {
    return Parser(input).run();
}

utils::Result<MacroContext> parse_macro(std::string_view text) {
    auto tree = MdMacroParser::parse_template(text);
    if (!tree) return utils::fail(utils::Error(tree.error().message()).context("parse input failed"));
    MacroContext ctx;
    std::vector<std::string> names;
    // The first child of the root is the call; the second is the end-of-input marker.
    for (const auto& child : tree->children.front().children) {
        if (child.rule == "ident") {
            names.emplace_back(child.text);
        } else {
            auto member = parse_kwarg(child);
            if (!member) return utils::fail(std::move(member.error()));
            // A key given twice keeps its last value: "a=1, a=2" leaves 2.
            ctx.args.update(*member);
        }
    }
    // A successful parse has exactly two identifiers directly under the call, so at() finds both;
    // argument names sit one level deeper.
    ctx.namespace_ = names.at(0);
    ctx.name = names.at(1);
    return ctx;
}

}  // namespace sorvik_markdown::macros
