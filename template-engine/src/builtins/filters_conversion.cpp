// The number conversions `int` and `float`: strings are read strictly, numbers are
// converted, and a string that does not parse yields the default. Both check their
// arguments before the value.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include <fmt/format.h>

#include "template-engine/src/builtins/filters_string.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace temra::builtins::filters::string {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

// The C locale, so that the decimal point is always ".".
locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Decimal float text: an optional sign, then a mantissa of ASCII digits with at most
// one "." and at least one digit, with an optional exponent ("e"/"E", optional sign,
// digits); or the words inf, infinity, nan in any case. Nothing else.
std::optional<double> parse_decimal_float(std::string_view text) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(s, "inf") || equals_ignoring_ascii_case(s, "infinity")) {
        double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignoring_ascii_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    size_t i = 0, digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        for (; i < s.size() && is_digit(s[i]); ++i) ++exp_digits;
        if (exp_digits == 0 || i != s.size()) return std::nullopt;
    }
    // The grammar is checked; strtod gives the nearest float, an infinity on overflow
    // and zero (or a subnormal) on underflow.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, c_locale());
}

// Truncation toward zero, saturating at the i64 range; NaN gives 0.
std::int64_t float_to_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// An optional sign and one or more digits of the base, within the i64 range.
std::optional<std::int64_t> parse_integer(std::string_view s, unsigned base) {
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s[0] == '-') return std::nullopt;  // "+-5"
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, static_cast<int>(base));
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

Json float_result(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

Result<Json> int_filter(const Json& value, const Args& args) {
    auto def = opt_i64_arg("int", args, "default");
    if (!def) return std::unexpected(def.error());
    auto base_arg = opt_u32_arg("int", args, "base");
    if (!base_arg) return std::unexpected(base_arg.error());
    std::int64_t fallback = def->value_or(0);
    std::uint32_t base = base_arg->value_or(10);

    if (value.is_number()) return value::make_integer(float_to_i64(*value::as_f64(value)));
    const std::string* str = value::as_string(value);
    if (!str) return std::unexpected(Error::msg("Filter `int` received an unexpected type"));

    std::string_view s = unicode::trim(*str);
    std::string_view prefix = base == 2 ? "0b" : base == 8 ? "0o" : base == 16 ? "0x" : "";
    if (!prefix.empty())
        while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
    if (base < 2 || base > 36)
        return std::unexpected(
            Error::msg(fmt::format("Filter `int` received an invalid base `{}`: expected 2 to 36", base)));

    if (auto v = parse_integer(s, base)) return value::make_integer(*v);
    if (s.find('.') != std::string_view::npos)
        if (auto f = parse_decimal_float(s)) return value::make_integer(float_to_i64(*f));
    return value::make_integer(fallback);
}

Result<Json> float_filter(const Json& value, const Args& args) {
    auto def = opt_f64_arg("float", args, "default");
    if (!def) return std::unexpected(def.error());
    double fallback = def->value_or(0.0);

    if (value.is_number()) return float_result(*value::as_f64(value));
    const std::string* str = value::as_string(value);
    if (!str) return std::unexpected(Error::msg("Filter `float` received an unexpected type"));
    return float_result(parse_decimal_float(unicode::trim(*str)).value_or(fallback));
}

}  // namespace temra::builtins::filters::string
