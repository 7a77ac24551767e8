// The text filters over the Unicode, regex and slug layers.
#include "template-engine/src/builtins/filters_string.hpp"

#include <array>

#include "template-engine/src/regex/regex.hpp"
#include "template-engine/src/slug/slug.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace temra::builtins::filters::string {
namespace {

// The three patterns, each compiled once on first use (thread-safe static init).
const regex::Regex& STRIPTAGS_RE() {
    static const regex::Regex re = regex::Regex::must(R"((<!--.*?-->|<[^>]*>))");
    return re;
}
const regex::Regex& WORDS_RE() {
    static const regex::Regex re = regex::Regex::must(R"(\b(?P<first>\w)(?P<rest>\w*)\b)");
    return re;
}
const regex::Regex& SPACELESS_RE() {
    static const regex::Regex re = regex::Regex::must(R"(>\s+<)");
    return re;
}

// Every non-overlapping occurrence of `from` (non-empty) replaced by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos);
    return out;
}

// A pattern argument with the escapes backslash-n and backslash-t turned into the
// characters they name, in that order.
std::string unescape_pattern(std::string_view pat) {
    return replace_all(replace_all(pat, "\\n", "\n"), "\\t", "\t");
}

// A regex failure (a match limit on pathological input) is reported, never hidden.
Result<Json> from_regex(std::expected<std::string, regex::Error> r) {
    if (!r) return std::unexpected(Error::msg(r.error().message));
    return Json(std::move(*r));
}

// A filter whose only input is the string value.
template <typename F>
Result<Json> on_string(std::string_view filter, const Json& value, F&& f) {
    auto s = string_value(filter, value);
    if (!s) return std::unexpected(s.error());
    return f(*s);
}

Result<Json> percent_encode(std::string_view filter, const Json& value, bool strict) {
    return on_string(filter, value, [strict](std::string_view s) -> Result<Json> {
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(s.size());
        for (char ch : s) {
            auto b = static_cast<unsigned char>(ch);
            bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
            bool kept = alnum || (!strict && (b == '%' || b == '-' || b == '.' || b == '/' || b == '_' || b == '~'));
            if (kept) {
                out += ch;
            } else {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        }
        return Json(std::move(out));
    });
}

// The byte offsets where each character of s starts, followed by s.size().
std::vector<size_t> char_starts(std::string_view s) {
    std::vector<size_t> starts;
    starts.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size(); i += unicode::decode(s, i).len) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

}  // namespace

Result<void> upper(const Json& value, const Args&, std::string& out) {
    auto s = string_value("upper", value);
    if (!s) return std::unexpected(s.error());
    unicode::append_upper(out, *s);
    return {};
}

Result<void> lower(const Json& value, const Args&, std::string& out) {
    auto s = string_value("lower", value);
    if (!s) return std::unexpected(s.error());
    unicode::append_lower(out, *s);
    return {};
}

Result<Json> trim(const Json& value, const Args&) {
    return on_string("trim", value, [](std::string_view s) -> Result<Json> { return Json(unicode::trim(s)); });
}

Result<Json> trim_start(const Json& value, const Args&) {
    return on_string("trim_start", value,
                     [](std::string_view s) -> Result<Json> { return Json(unicode::trim_start(s)); });
}

Result<Json> trim_end(const Json& value, const Args&) {
    return on_string("trim_end", value, [](std::string_view s) -> Result<Json> { return Json(unicode::trim_end(s)); });
}

Result<Json> trim_start_matches(const Json& value, const Args& args) {
    auto s = string_value("trim_start_matches", value);
    if (!s) return std::unexpected(s.error());
    auto pat = required_string_arg("trim_start_matches", args, "pat",
                                   "Filter `trim_start_matches` expected an arg called `pat`");
    if (!pat) return std::unexpected(pat.error());
    std::string p = unescape_pattern(*pat);
    std::string_view rest = *s;
    if (!p.empty())
        while (rest.starts_with(p)) rest.remove_prefix(p.size());
    return Json(rest);
}

Result<Json> trim_end_matches(const Json& value, const Args& args) {
    auto s = string_value("trim_end_matches", value);
    if (!s) return std::unexpected(s.error());
    auto pat = required_string_arg("trim_end_matches", args, "pat",
                                   "Filter `trim_end_matches` expected an arg called `pat`");
    if (!pat) return std::unexpected(pat.error());
    std::string p = unescape_pattern(*pat);
    std::string_view rest = *s;
    if (!p.empty())
        while (rest.ends_with(p)) rest.remove_suffix(p.size());
    return Json(rest);
}

Result<void> truncate(const Json& value, const Args& args, std::string& out) {
    auto s = string_value("truncate", value);
    if (!s) return std::unexpected(s.error());
    auto length = opt_usize_arg("truncate", args, "length");
    if (!length) return std::unexpected(length.error());
    auto end = opt_string_arg("truncate", args, "end");
    if (!end) return std::unexpected(end.error());

    std::uint64_t n = length->value_or(255);
    // No cut when the text has no more than n graphemes; the marker is then not added.
    // The first n graphemes are walked once, so long texts are not counted to their end.
    size_t keep = unicode::grapheme_prefix_bytes(*s, static_cast<size_t>(n));
    if (keep == s->size()) {
        out += *s;
        return {};
    }
    out.append(*s, 0, keep);
    out += end->value_or("\u2026");
    return {};
}

Result<Json> wordcount(const Json& value, const Args&) {
    return on_string("wordcount", value, [](std::string_view s) -> Result<Json> {
        return value::make_integer(static_cast<std::uint64_t>(unicode::count_words(s)));
    });
}

Result<Json> replace(const Json& value, const Args& args) {
    auto s = string_value("replace", value);
    if (!s) return std::unexpected(s.error());
    auto from = required_string_arg("replace", args, "from", "Filter `replace` expected an arg called `from`");
    if (!from) return std::unexpected(from.error());
    auto to = required_string_arg("replace", args, "to", "Filter `replace` expected an arg called `to`");
    if (!to) return std::unexpected(to.error());
    if (!from->empty()) return Json(replace_all(*s, *from, *to));
    // An empty `from` matches before every character and at the end.
    std::string out;
    std::vector<size_t> starts = char_starts(*s);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        out += *to;
        out.append(*s, starts[i], starts[i + 1] - starts[i]);
    }
    out += *to;
    return Json(std::move(out));
}

Result<Json> capitalize(const Json& value, const Args&) {
    return on_string("capitalize", value,
                     [](std::string_view s) -> Result<Json> { return Json(unicode::capitalize(s)); });
}

namespace {

// What a byte is to title casing: an ASCII letter of either case, another ASCII word
// character (a digit or the underscore), another ASCII character, or a byte of a
// character outside ASCII.
enum : unsigned char { kNoWord, kLowerLetter, kUpperLetter, kOtherWord, kHigh };

constexpr std::array<unsigned char, 256> kTitleClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80) t[c] = kHigh;
        else if (c >= 'a' && c <= 'z') t[c] = kLowerLetter;
        else if (c >= 'A' && c <= 'Z') t[c] = kUpperLetter;
        else if ((c >= '0' && c <= '9') || c == '_') t[c] = kOtherWord;
    }
    return t;
}();

// How the word pattern sees a character outside ASCII that needs no tables: CJK
// ideographs are word characters without case; the common CJK, fullwidth and general
// punctuation marks are no word characters. Anything else is Unknown.
enum class CharRole { Word, Other, Unknown };

CharRole simple_role(char32_t c) {
    if (unicode::is_cjk_ideograph(c)) return CharRole::Word;
    bool punct = (c >= 0x2010 && c <= 0x2027) || (c >= 0x3000 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) ||
                 (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF3E) ||
                 c == 0xFF40 || (c >= 0xFF5B && c <= 0xFF65);
    return punct ? CharRole::Other : CharRole::Unknown;
}

// What the word pattern does to ASCII text mixed with those characters (which keep their
// case), where an ASCII word character is a letter, a digit or the underscore: each run of
// word characters gets its first character upper-cased, the rest lower-cased. Appends to
// `out`; false (nothing appended) when the text holds any other character or an
// ill-formed sequence.
bool append_title_simple(std::string& out, std::string_view s) {
    size_t start = out.size();
    out.append(s);
    bool in_word = false;
    for (size_t i = start; i < out.size();) {
        char& c = out[i];
        switch (kTitleClass[static_cast<unsigned char>(c)]) {
            case kHigh: {
                unicode::Decoded d = unicode::decode(out, i);  // U+FFFD when ill-formed: Unknown
                CharRole role = simple_role(d.cp);
                if (role == CharRole::Unknown) {
                    out.resize(start);
                    return false;
                }
                in_word = role == CharRole::Word;
                i += d.len;
                continue;
            }
            case kNoWord:
                in_word = false;
                break;
            case kLowerLetter:
                if (!in_word) c = static_cast<char>(c - 32);
                in_word = true;
                break;
            case kUpperLetter:
                if (in_word) c = static_cast<char>(c + 32);
                in_word = true;
                break;
            default:
                in_word = true;
                break;
        }
        ++i;
    }
    return true;
}

}  // namespace

Result<void> title(const Json& value, const Args&, std::string& out) {
    auto s = string_value("title", value);
    if (!s) return std::unexpected(s.error());
    if (append_title_simple(out, *s)) return {};
    static const size_t first = *WORDS_RE().group_index("first");
    static const size_t rest = *WORDS_RE().group_index("rest");
    auto r = WORDS_RE().replace_all(*s, [](const regex::Captures& c, std::string& text) {
        unicode::append_upper(text, c.get(first).value_or(""));
        unicode::append_lower(text, c.get(rest).value_or(""));
    });
    // A regex failure (a match limit on pathological input) is reported, never hidden.
    if (!r) return std::unexpected(Error::msg(r.error().message));
    out += *r;
    return {};
}

Result<Json> linebreaksbr(const Json& value, const Args&) {
    return on_string("linebreaksbr", value, [](std::string_view s) -> Result<Json> {
        return Json(replace_all(replace_all(s, "\r\n", "<br>"), "\n", "<br>"));
    });
}

Result<Json> striptags(const Json& value, const Args&) {
    return on_string("striptags", value,
                     [](std::string_view s) { return from_regex(STRIPTAGS_RE().replace_all(s, "")); });
}

Result<Json> spaceless(const Json& value, const Args&) {
    return on_string("spaceless", value,
                     [](std::string_view s) { return from_regex(SPACELESS_RE().replace_all(s, "><")); });
}

Result<Json> urlencode(const Json& value, const Args&) { return percent_encode("urlencode", value, false); }

Result<Json> urlencode_strict(const Json& value, const Args&) {
    return percent_encode("urlencode_strict", value, true);
}

Result<Json> escape_html(const Json& value, const Args&) {
    return on_string("escape_html", value, [](std::string_view s) -> Result<Json> {
        return Json(value::escape_html(s));  // reserves twice the input
    });
}

Result<Json> escape_xml(const Json& value, const Args&) {
    return on_string("escape_xml", value, [](std::string_view s) -> Result<Json> {
        return Json(value::escape_xml(s));  // reserves twice the input
    });
}

Result<Json> slugify(const Json& value, const Args&) {
    return on_string("slugify", value, [](std::string_view s) -> Result<Json> { return Json(slug::slugify(s)); });
}

Result<Json> addslashes(const Json& value, const Args&) {
    return on_string("addslashes", value, [](std::string_view s) -> Result<Json> {
        std::string out = replace_all(s, "\\", "\\\\");
        out = replace_all(out, "\"", "\\\"");
        return Json(replace_all(out, "'", "\\'"));
    });
}

Result<Json> split(const Json& value, const Args& args) {
    auto s = string_value("split", value);
    if (!s) return std::unexpected(s.error());
    auto pat = required_string_arg("split", args, "pat", "Filter `split` expected an arg called `pat`");
    if (!pat) return std::unexpected(pat.error());
    std::string p = unescape_pattern(*pat);

    // A plain vector, freed without allocating if memory runs out on the way.
    Json::array_t out;
    if (p.empty()) {
        // Separates every character and both ends: "ab" -> "", "a", "b", "".
        out.push_back("");
        std::vector<size_t> starts = char_starts(*s);
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            out.push_back(std::string(s->substr(starts[i], starts[i + 1] - starts[i])));
        out.push_back("");
        return Json(std::move(out));
    }
    size_t pos = 0;
    for (size_t hit; (hit = s->find(p, pos)) != std::string_view::npos; pos = hit + p.size())
        out.push_back(std::string(s->substr(pos, hit - pos)));
    out.push_back(std::string(s->substr(pos)));
    return Json(std::move(out));
}

}  // namespace temra::builtins::filters::string
