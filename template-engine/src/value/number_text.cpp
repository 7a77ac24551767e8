// Integer and float texts of the value layer (forms documented in value.hpp).
#include "template-engine/src/value/value.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace temra::value {
namespace {

// The shortest round-trip digits of a finite, non-zero |v| and its exponent k such that
// |v| = 0.d1d2..dn x 10^k.
struct Digits {
    // Not terminated by a zero; `len` says how much is used. The shortest form of a double has at
    // most 17 digits.
    char buf[32];
    int len = 0;
    int k = 0;
};

// Splits the scientific text into digits and exponent. For 123.25 the text is 1.2325e+02, which
// gives the digits 12325 and k = 2 + 1 = 3, that is 0.12325 x 10^3. The sign is dropped, so
// callers write it themselves.
Digits shortest_digits(double v) {
    char sci[64];
    auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific);
    Digits d;
    const char* p = sci;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') d.buf[d.len++] = *p;
    }
    int exp = 0;
    // `from_chars` does not accept a leading plus, so it is stepped over; a minus is left in place
    // and parsed.
    if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp);
    // to_chars never emits trailing zeros in the shortest form except for a lone "0".
    d.k = exp + 1;
    return d;
}

void append_zeros(std::string& out, int n) {
    // The guard keeps a negative count from turning into a huge unsigned one.
    if (n > 0) out.append(static_cast<size_t>(n), '0');
}

}  // namespace

void append_integer(std::string& out, std::int64_t v) {
    // The longest 64-bit texts, signed or unsigned, take 20 characters, so the conversion cannot
    // run out of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_integer(std::string& out, std::uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_output_float(std::string& out, double v) {
    // Tested before the sign, so a NaN whose sign bit is set still prints without a minus.
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    // Reading the sign bit instead of comparing with 0 also catches negative zero, which prints as
    // "-0".
    if (std::signbit(v)) out += '-';
    if (std::isinf(v)) {
        out += "inf";
        return;
    }
    if (v == 0) {
        out += '0';
        return;
    }
    Digits d = shortest_digits(v);
    // All digits lie before the point: 1500 has the digits 15 and k = 4, so two zeros follow.
    if (d.k >= d.len) {
        out.append(d.buf, d.len);
        append_zeros(out, d.k - d.len);
    } else if (d.k > 0) {
        out.append(d.buf, d.k);
        out += '.';
        out.append(d.buf + d.k, d.len - d.k);
    } else {
        // All digits lie after the point: 0.00025 has the digits 25 and k = -3, so three zeros
        // come first.
        out += "0.";
        append_zeros(out, -d.k);
        out.append(d.buf, d.len);
    }
}

void append_json_float(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += "0.0";
        return;
    }
    Digits d = shortest_digits(v);
    // 1e15 has k = 16 and is written out with 15 zeros; 1e16 has k = 17 and falls through to the
    // exponent form. The ".0" makes the text read back as a float, which `json_equal` keeps apart
    // from an integer.
    if (d.len <= d.k && d.k <= 16) {
        out.append(d.buf, d.len);
        append_zeros(out, d.k - d.len);
        out += ".0";
    } else if (0 < d.k && d.k <= 16) {
        out.append(d.buf, d.k);
        out += '.';
        out.append(d.buf + d.k, d.len - d.k);
    } else if (-5 < d.k && d.k <= 0) {
        out += "0.";
        append_zeros(out, -d.k);
        out.append(d.buf, d.len);
    } else {
        out += d.buf[0];
        if (d.len > 1) {
            out += '.';
            out.append(d.buf + 1, d.len - 1);
        }
        out += 'e';
        // k counts from a point before the first digit, but here the point follows that digit,
        // hence one less. 1.5e-7 has k = -6 and gets -7; a positive exponent gets no plus sign.
        append_integer(out, static_cast<std::int64_t>(d.k - 1));
    }
}

std::string output_float(double v) {
    std::string s;
    append_output_float(s, v);
    return s;
}

std::string json_float(double v) {
    std::string s;
    append_json_float(s, v);
    return s;
}

Json make_integer(std::int64_t v) {
    if (v >= 0) return Json(static_cast<std::uint64_t>(v));
    return Json(v);
}

Json make_integer(std::uint64_t v) { return Json(v); }

void canonicalize(Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: {
            auto i = value.get<std::int64_t>();
            if (i >= 0) value = static_cast<std::uint64_t>(i);
            break;
        }
        case Json::value_t::array:
        case Json::value_t::object:
            // Iterating an object this way visits its member values, so keys are untouched.
            for (auto& el : value) canonicalize(el);
            break;
        default:
            break;
    }
}

bool fits_i64(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value.type() == Json::value_t::number_integer;
}

std::optional<double> as_f64(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_unsigned:
            // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(value.get<std::uint64_t>());
        case Json::value_t::number_integer:
            return static_cast<double>(value.get<std::int64_t>());
        case Json::value_t::number_float:
            return value.get<double>();
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> as_u64(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // The exact type is compared because nlohmann's `is_number_integer` is also true for unsigned
    // numbers.
    if (value.type() == Json::value_t::number_integer) {
        auto i = value.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> as_u32(const Json& value) {
    auto u = as_u64(value);
    // The range is checked in 64 bits before narrowing, so 4294967296 is refused and does not
    // become 0.
    if (!u || *u > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*u);
}

std::optional<std::int64_t> as_i64(const Json& value) {
    if (value.type() == Json::value_t::number_integer) return value.get<std::int64_t>();
    if (value.is_number_unsigned() && fits_i64(value)) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    return std::nullopt;
}

std::optional<std::int32_t> as_i32(const Json& value) {
    auto i = as_i64(value);
    if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*i);
}

std::optional<bool> as_bool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    return std::nullopt;
}

// `get_ptr` gives nullptr when the kind does not match. The pointer refers into `value` and is
// good only while that value lives unchanged.
const std::string* as_string(const Json& value) { return value.get_ptr<const Json::string_t*>(); }

const Json::array_t* as_array(const Json& value) { return value.get_ptr<const Json::array_t*>(); }

}  // namespace temra::value
