#pragma once
// Numbers of the evaluator's arithmetic, kept in the three JSON representations:
// unsigned (every non-negative integer), signed (every negative integer), float.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace temra {

using Json = nlohmann::json;

struct Num {
    enum class Kind { U64, I64, F64 } kind = Kind::U64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;

    static Num from_i64(std::int64_t v);
    static Num from_u64(std::uint64_t v);
    static Num from_f64(double v);
    // nullopt for values that are not numbers.
    static std::optional<Num> from_json(const Json& v);

    bool fits_i64() const { return kind == Kind::I64 || (kind == Kind::U64 && u <= INT64_MAX); }
    std::int64_t to_i64() const { return kind == Kind::I64 ? i : static_cast<std::int64_t>(u); }
    double to_f64() const;
    Json to_json() const;
    // Decimal digits of an integer (floats in their output form).
    std::string text() const;
};

// One arithmetic operation: a number, no number (an undefined result), or an Error.
Result<std::optional<Num>> apply_math(const ast::MathExpr& expr, const Num& lhs, const Num& rhs);

}  // namespace temra
