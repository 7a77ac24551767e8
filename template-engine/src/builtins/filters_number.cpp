// Number filters: singular/plural suffix, rounding to decimal places, byte sizes.
#include "template-engine/src/builtins/filters_number.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace temra::builtins::filters::number {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();  // 2^-52

// Turns an empty as_f64 result into the value-type error under the calling filter's name;
// pluralize and round both do this before they read any argument.
Result<double> f64_value(std::string_view filter, const Json& value) {
    auto v = value::as_f64(value);
    if (!v) return std::unexpected(value_type_error(filter, "f64", value));
    return *v;
}

// 10 raised to an integer power by repeated squaring; a negative power gives the reciprocal.
double pow10i(std::int32_t power) {
    // Widened to 64 bits before negating, since the negation of the smallest int32 does not fit in
    // 32 bits.
    std::int64_t n = power < 0 ? -static_cast<std::int64_t>(power) : power;
    double base = 10.0, result = 1.0;
    // Each set bit of n multiplies in the current square: for 5 (binary 101) result becomes 10,
    // base goes 100, then 10000, and result ends at 100000.
    while (n > 0) {
        if (n & 1) result *= base;
        base *= base;
        n >>= 1;
    }
    return power < 0 ? 1.0 / result : result;
}

}  // namespace

Result<Json> pluralize(const Json& value, const Args& args) {
    auto n = f64_value("pluralize", value);
    if (!n) return std::unexpected(n.error());
    auto plural = opt_string_arg("pluralize", args, "plural");
    if (!plural) return std::unexpected(plural.error());
    auto singular = opt_string_arg("pluralize", args, "singular");
    if (!singular) return std::unexpected(singular.error());
    // The sign is ignored, so 1 and -1 are singular while 0 and 1.5 are plural. With the default
    // arguments that gives "" or "s".
    bool one = std::fabs(std::fabs(*n) - 1.0) <= kEpsilon;
    return Json(one ? singular->value_or("") : plural->value_or("s"));
}

Result<Json> round(const Json& value, const Args& args) {
    auto n = f64_value("round", value);
    if (!n) return std::unexpected(n.error());
    auto method_arg = opt_string_arg("round", args, "method");
    if (!method_arg) return std::unexpected(method_arg.error());
    auto precision = opt_i32_arg("round", args, "precision");
    if (!precision) return std::unexpected(precision.error());

    std::string_view method = method_arg->value_or("common");
    // Scaling moves the wanted digit to the units place: precision 2 gives m = 100, so 1.236
    // becomes 123.6, then 124, then 1.24. A negative precision rounds left of the point: with -2,
    // 1234 becomes 1200.
    double m = pow10i(precision->value_or(0));
    double r;
    if (method == "ceil") {
        r = std::ceil(*n * m) / m;
    } else if (method == "floor") {
        r = std::floor(*n * m) / m;
    } else if (method == "common") {
        r = std::round(*n * m) / m;  // halves away from zero
    } else {
        return std::unexpected(Error::msg(fmt::format(
            "Filter `round` received an incorrect value for arg `method`: got `{}`, only common, ceil and floor are allowed",
            debug::quote(method))));
    }
    // An extreme precision makes m infinite or zero and the division NaN; such results become
    // null.
    return std::isfinite(r) ? Json(r) : Json(nullptr);
}

Result<Json> filesizeformat(const Json& value, const Args&) {
    auto count = value::as_u64(value);
    if (!count) return std::unexpected(value_type_error("filesizeformat", "usize", value));
    static constexpr const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double size = static_cast<double>(*count);
    size_t unit = 0;
    // The unit test keeps the index inside the table. Exactly 1024 already moves up, giving 1 KB.
    while (size >= 1024.0 && unit + 1 < std::size(units)) {
        size /= 1024.0;
        ++unit;
    }
    double fraction = size - std::trunc(size);
    // Whole sizes print without decimals, others with two: 2048 gives "2 KB" and 1536 gives "1.50
    // KB".
    if (fraction < kEpsilon) return Json(fmt::format("{:.0f} {}", size, units[unit]));
    return Json(fmt::format("{:.2f} {}", size, units[unit]));
}

}  // namespace temra::builtins::filters::number
