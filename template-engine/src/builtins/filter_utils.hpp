#pragma once
// What every built-in filter shares: the named-argument map, the lookups and
// conversions of its arguments by type word, and the three message forms (value of
// the wrong type, argument of the wrong type, required argument missing).
//
// Type words name the expected type in messages: "String", "usize", "u32", "i64",
// "i32", "f64", "bool", "Vec<Value>". Offending values are printed as compact JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/errors.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::builtins {

using Json = value::Json;
using temra::Args;

// "Filter `upper` was called on an incorrect value: got `42` but expected a String"
Error value_type_error(std::string_view filter, std::string_view type_word, const Json& value);
// "Filter `truncate` received an incorrect type for arg `length`: got `"ten"` but expected a usize"
Error arg_type_error(std::string_view filter, std::string_view arg, std::string_view type_word,
                     const Json& value);

// The argument of exactly that name, or nullptr.
const Json* find_arg(const Args& args, std::string_view name);

// The piped value as a string, or the value-type error with "String".
Result<std::string_view> string_value(std::string_view filter, const Json& value);

// Optional arguments: nullopt when absent, the converted value when present, the
// argument-type error when present but refused by the type word.
Result<std::optional<std::string_view>> opt_string_arg(std::string_view filter, const Args& args,
                                                       std::string_view name);
Result<std::optional<std::uint64_t>> opt_usize_arg(std::string_view filter, const Args& args,
                                                   std::string_view name);
Result<std::optional<std::uint32_t>> opt_u32_arg(std::string_view filter, const Args& args,
                                                 std::string_view name);
Result<std::optional<std::int64_t>> opt_i64_arg(std::string_view filter, const Args& args,
                                                std::string_view name);
Result<std::optional<std::int32_t>> opt_i32_arg(std::string_view filter, const Args& args,
                                                std::string_view name);
Result<std::optional<double>> opt_f64_arg(std::string_view filter, const Args& args, std::string_view name);

// A required string argument: `missing` is the filter's own fixed text for its absence.
Result<std::string_view> required_string_arg(std::string_view filter, const Args& args,
                                             std::string_view name, std::string_view missing);

}  // namespace temra::builtins
