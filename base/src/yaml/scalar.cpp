/*
 * Gives scalar text its JSON type and names values for error messages. `resolve_scalar` looks at
 * the tag first: a core tag forces one type and fails when the text does not fit it. Without such
 * a tag, plain text is tried as null, boolean, integer and float in turn and otherwise stays a
 * string, while text that is not plain is a string at once. `describe` goes through the same
 * resolution, so a type error names the value as it would appear in the JSON.
 */
#include "base/src/yaml/scalar.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace utils::yaml {
namespace {

constexpr std::string_view TAG_PREFIX = "tag:yaml.org,2002:";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_of(std::string_view s, bool (*pred)(char)) {
    // Empty text has no digits, so a lone "+" or "0x" is not taken for a number.
    if (s.empty()) return false;
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

bool is_null_word(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

std::optional<bool> bool_word(std::string_view s) {
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    return std::nullopt;
}

// Splits an optional leading sign off; returns true for "-".
bool take_sign(std::string_view& s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        bool neg = s[0] == '-';
        s.remove_prefix(1);
        return neg;
    }
    return false;
}

// Core-schema float syntax: [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_float_syntax(std::string_view s) {
    take_sign(s);
    std::size_t i = 0, n = s.size();
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++int_digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++frac_digits;
        if (int_digits == 0 && frac_digits == 0) return false;
    } else if (int_digits == 0) {
        return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // Leftover text refuses the match: "1.2.3" stops at the second dot with i = 3 and n = 5.
    return i == n;
}

std::optional<double> special_float(std::string_view s) {
    std::string_view body = s;
    bool neg = take_sign(body);
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Compared with the sign still on, so "-.nan" is a string while "-.inf" is a number.
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

std::optional<double> parse_float(std::string_view s) {
    if (auto special = special_float(s)) return special;
    // `from_chars` alone would also take "inf" and "nan". The sign is split off below because it
    // refuses a leading "+".
    if (!is_float_syntax(s)) return std::nullopt;
    std::string_view body = s;
    bool neg = take_sign(body);
    double value = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small becomes zero, as for any float reader.
        value = std::strtod(std::string(body).c_str(), nullptr);
    } else if (ec != std::errc() || ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    // Negating last keeps the sign of zero and infinity: "-0.0" gives -0.0 and "-1e400" gives
    // minus infinity.
    return neg ? -value : value;
}

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_oct(char c) { return c >= '0' && c <= '7'; }

// Integers of the core schema; nothing for other text or values beyond 64 bits.
std::optional<nlohmann::json> parse_int(std::string_view s) {
    auto unsigned_in_base = [](std::string_view digits, int base) -> std::optional<nlohmann::json> {
        std::uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        return nlohmann::json(v);
    };
    // The prefixes are tested before a sign is removed, so "0x1F" gives 31 but "+0x1F" is no
    // integer. A leading zero alone does not mean octal: "010" is ten.
    if (s.starts_with("0x") && all_of(s.substr(2), is_hex)) return unsigned_in_base(s.substr(2), 16);
    if (s.starts_with("0o") && all_of(s.substr(2), is_oct)) return unsigned_in_base(s.substr(2), 8);
    std::string_view digits = s;
    bool neg = take_sign(digits);
    if (!all_of(digits, is_digit)) return std::nullopt;
    if (!neg) return unsigned_in_base(digits, 10);
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    if (magnitude == 0) return nlohmann::json(std::uint64_t{0});
    // Negative values reach one further than positive ones: 2^63 has no positive `int64_t` to
    // negate, so the minimum is returned directly, and larger magnitudes are no integer.
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    if (magnitude > min_magnitude) return std::nullopt;
    if (magnitude == min_magnitude) return nlohmann::json(std::numeric_limits<std::int64_t>::min());
    return nlohmann::json(-static_cast<std::int64_t>(magnitude));
}

// Integer goes before float because decimal integers are also float syntax, and "12" must not
// become 12.0. A decimal too big for 64 bits falls through, so 18446744073709551616 becomes a
// float near 1.8e19, while an oversized hex number ends as a string.
nlohmann::json resolve_plain(std::string_view s) {
    if (is_null_word(s)) return nullptr;
    if (auto b = bool_word(s)) return *b;
    if (auto i = parse_int(s)) return *i;
    if (auto f = parse_float(s)) return *f;
    return std::string(s);
}

// The short name of a core-schema tag, or empty for any other tag.
std::string_view core_tag(const Node& node) {
    // The result is a view into `node.tag`, valid only while the node lives. Tags outside the five
    // below, such as `!local` or `!!seq`, act as no tag.
    std::string_view tag = node.tag;
    if (!tag.starts_with(TAG_PREFIX)) return {};
    tag.remove_prefix(TAG_PREFIX.size());
    if (tag == "str" || tag == "null" || tag == "bool" || tag == "int" || tag == "float") return tag;
    return {};
}

Error bad_tagged_value(const Node& node, std::string_view tag) {
    return Error(located(fmt::format("invalid value {:?} for tag !!{}", node.text, tag), node));
}

}  // namespace

std::string float_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::string s = fmt::format("{}", d);
    // Keeps whole numbers recognisable as floats: 5 becomes "5.0", while "1e+20" is left alone.
    // Infinity and NaN have to return earlier or they would gain the suffix.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

Result<nlohmann::json> resolve_scalar(const Node& node) {
    std::string_view tag = core_tag(node);
    if (tag == "str") return nlohmann::json(node.text);
    if (tag.empty()) return node.plain ? resolve_plain(node.text) : nlohmann::json(node.text);
    std::string_view text = node.text;
    // From here on the plain flag is not consulted, so `!!int "5"` gives the number 5.
    if (tag == "null") {
        if (!is_null_word(text)) return fail(bad_tagged_value(node, tag));
        return nlohmann::json(nullptr);
    }
    if (tag == "bool") {
        if (auto b = bool_word(text)) return nlohmann::json(*b);
        return fail(bad_tagged_value(node, tag));
    }
    if (tag == "int") {
        if (auto i = parse_int(text)) return *i;
        return fail(bad_tagged_value(node, tag));
    }
    // "float": integers are accepted and become floats.
    if (auto f = parse_float(text)) return nlohmann::json(*f);
    return fail(bad_tagged_value(node, tag));
}

bool is_null(const Node& node) {
    if (!node.is_scalar()) return false;
    std::string_view tag = core_tag(node);
    if (tag == "null") return true;
    // A quoted "~" is text, not null, so an optional field holding it is set.
    return tag.empty() && node.plain && is_null_word(node.text);
}

std::string describe(const Node& node) {
    if (node.is_sequence()) return "sequence";
    if (node.is_mapping()) return "map";
    auto value = resolve_scalar(node);
    // A value that breaks its tag has no type to name, so `!!int abc` is described by its raw
    // text.
    if (!value) return fmt::format("string {:?}", node.text);
    const nlohmann::json& v = *value;
    if (v.is_null()) return "unit value";
    if (v.is_boolean()) return fmt::format("boolean `{}`", v.get<bool>());
    if (v.is_number_unsigned()) return fmt::format("integer `{}`", v.get<std::uint64_t>());
    if (v.is_number_integer()) return fmt::format("integer `{}`", v.get<std::int64_t>());
    if (v.is_number_float()) return fmt::format("floating point `{}`", float_text(v.get<double>()));
    return fmt::format("string {:?}", v.get<std::string>());
}

Error invalid_type(const Node& node, std::string_view expected) {
    return Error(located(fmt::format("invalid type: {}, expected {}", describe(node), expected), node));
}

}  // namespace utils::yaml
