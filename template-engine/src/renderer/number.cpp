/*
 * Carries the evaluator's arithmetic over unsigned, signed and float numbers and converts them
 * from and to JSON. Addition, subtraction, multiplication and modulo try i64 first, then u64 when
 * both operands are unsigned, and fall back to double; division goes through double from the
 * start. Integer overflow is an error, while a float result that is not finite is an empty
 * optional, so callers must handle the two separately. The kind tells which of the three payload
 * fields may be read.
 */
#include "template-engine/src/renderer/number.hpp"

#include <cmath>

#include <fmt/format.h>

#include "template-engine/src/value/value.hpp"

namespace temra {

// Non-negative values become U64, so an integer has one kind whichever way it arrived: 5 is U64
// and -5 is I64.
Num Num::from_i64(std::int64_t v) {
    if (v >= 0) return from_u64(static_cast<std::uint64_t>(v));
    Num n;
    n.kind = Kind::I64;
    n.i = v;
    return n;
}
Num Num::from_u64(std::uint64_t v) {
    Num n;
    n.kind = Kind::U64;
    n.u = v;
    return n;
}
Num Num::from_f64(double v) {
    Num n;
    n.kind = Kind::F64;
    n.f = v;
    return n;
}

std::optional<Num> Num::from_json(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_unsigned:
            return from_u64(v.get<std::uint64_t>());
        case Json::value_t::number_integer:
            return from_i64(v.get<std::int64_t>());
        case Json::value_t::number_float:
            return from_f64(v.get<double>());
        default:
            return std::nullopt;
    }
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Num::to_f64() const {
    switch (kind) {
        case Kind::U64: return static_cast<double>(u);
        case Kind::I64: return static_cast<double>(i);
        case Kind::F64: return f;
    }
    return f;
}

Json Num::to_json() const {
    switch (kind) {
        case Kind::U64: return Json(u);
        case Kind::I64: return Json(i);
        case Kind::F64: return Json(f);
    }
    return Json(f);
}

std::string Num::text() const {
    std::string s;
    switch (kind) {
        case Kind::U64: value::append_integer(s, u); break;
        case Kind::I64: value::append_integer(s, i); break;
        case Kind::F64: value::append_output_float(s, f); break;
    }
    return s;
}

namespace {

// Turns NaN and the infinities into no number, for example 1e308 * 10.
std::optional<Num> finite_or_none(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return Num::from_f64(v);
}

const char* op_text(ast::MathOp op) {
    switch (op) {
        case ast::MathOp::Add: return " + ";
        case ast::MathOp::Sub: return " - ";
        default: return " x ";
    }
}

Error out_of_bounds(const Num& l, ast::MathOp op, const Num& r, const char* type) {
    return Error::msg(fmt::format("{}{}{} results in an out of bounds {}", l.text(), op_text(op), r.text(), type));
}

}  // namespace

Result<std::optional<Num>> apply_math(const ast::MathExpr& expr, const Num& l, const Num& r) {
    using K = Num::Kind;
    const ast::MathOp op = expr.op;
    switch (op) {
        case ast::MathOp::Add:
        case ast::MathOp::Sub:
        case ast::MathOp::Mul: {
            // Signed arithmetic lets a difference go below zero: 3 - 5 fits, gives -2 and comes
            // back as I64. An overflow ends the operation here with an error instead of trying
            // u64.
            if (l.fits_i64() && r.fits_i64()) {
                std::int64_t a = l.to_i64(), b = r.to_i64(), out;
                bool overflow = op == ast::MathOp::Add   ? __builtin_add_overflow(a, b, &out)
                                : op == ast::MathOp::Sub ? __builtin_sub_overflow(a, b, &out)
                                                         : __builtin_mul_overflow(a, b, &out);
                if (overflow) return std::unexpected(out_of_bounds(l, op, r, "i64"));
                return Num::from_i64(out);
            }
            // Reached when at least one operand is above INT64_MAX. A difference below zero counts
            // as overflow here: 9223372036854775808 - 9223372036854775809 is an error.
            if (l.kind == K::U64 && r.kind == K::U64) {
                std::uint64_t out;
                bool overflow = op == ast::MathOp::Add   ? __builtin_add_overflow(l.u, r.u, &out)
                                : op == ast::MathOp::Sub ? __builtin_sub_overflow(l.u, r.u, &out)
                                                         : __builtin_mul_overflow(l.u, r.u, &out);
                if (overflow) return std::unexpected(out_of_bounds(l, op, r, "u64"));
                return Num::from_u64(out);
            }
            // Left for here are pairs with a float, and a negative integer paired with one above
            // INT64_MAX, which no single integer type holds; the result may be rounded.
            double a = l.to_f64(), b = r.to_f64();
            return finite_or_none(op == ast::MathOp::Add ? a + b : op == ast::MathOp::Sub ? a - b : a * b);
        }
        case ast::MathOp::Div: {
            // Dividing as doubles keeps fractions and needs no zero check: 7 / 2 is 3.5, while 1 /
            // 0 gives infinity and 0 / 0 gives NaN, both returned as no number.
            double q = l.to_f64() / r.to_f64();
            if (std::isnan(q) || !std::isfinite(q)) return std::optional<Num>();
            // A whole quotient goes back to an integer, so 6 / 3 prints as 2 and not as a float.
            if (q == std::round(q)) {
                // Clamp first: converting a double outside the signed range is undefined.
                std::int64_t v;
                // The bound is 2^63, since INT64_MAX itself has no exact double. The lower test
                // can be strict because -2^63 is exact and converts without loss.
                if (q >= 9223372036854775808.0) {
                    v = INT64_MAX;
                } else if (q < -9223372036854775808.0) {
                    v = INT64_MIN;
                } else {
                    v = static_cast<std::int64_t>(q);
                }
                return Num::from_i64(v);
            }
            return Num::from_f64(q);
        }
        case ast::MathOp::Modulo: {
            auto by_zero = [&] {
                return Error::msg(fmt::format("Tried to do a modulo by zero: {}/{}", ast::debug_text(*expr.lhs),
                                              ast::debug_text(*expr.rhs)));
            };
            if (l.fits_i64() && r.fits_i64()) {
                std::int64_t a = l.to_i64(), b = r.to_i64();
                if (b == 0) return std::unexpected(by_zero());
                if (b == -1) return Num::from_i64(0);  // also INT64_MIN % -1, which would trap
                // The remainder takes the sign of the left operand: -7 % 3 is -1.
                return Num::from_i64(a % b);
            }
            if (l.kind == K::U64 && r.kind == K::U64) {
                if (r.u == 0) return std::unexpected(by_zero());
                return Num::from_u64(l.u % r.u);
            }
            // Unlike the integer branches, a zero divisor is no error here: fmod gives NaN, which
            // becomes no number. 7.5 % 2 gives 1.5.
            return finite_or_none(std::fmod(l.to_f64(), r.to_f64()));
        }
    }
    return std::optional<Num>();
}

}  // namespace temra
