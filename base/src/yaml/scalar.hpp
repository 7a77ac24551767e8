#pragma once
// Typing of scalars by the YAML 1.2 core schema.
#include <nlohmann/json.hpp>

#include <string>

#include "base/src/error.hpp"
#include "base/src/yaml/node.hpp"

namespace utils::yaml {

// The JSON value of a scalar node. Quoted and block scalars are strings; plain ones are
// typed by the core schema: null (empty, "~", "null", "Null", "NULL"), booleans
// ("true", "True", "TRUE" and the false forms), integers (decimal with optional sign,
// "0o" octal, "0x" hexadecimal; non-negative ones stored unsigned, negative ones
// signed, decimals beyond 64 bits as floats), floats (including ".inf", "-.inf",
// ".nan" in their three spellings) and strings for everything else. The explicit tags
// "!!str", "!!null", "!!bool", "!!int" and "!!float" force their type and fail when the
// text does not fit; other tags are ignored.
Result<nlohmann::json> resolve_scalar(const Node& node);

// True for a node that reads as null: an untagged plain null word or empty scalar, or
// one tagged "!!null".
bool is_null(const Node& node);

// How a node is named in an "invalid type" message: "unit value", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"abc\"", "sequence" or "map".
std::string describe(const Node& node);

// Text of a float in an error message; always shows a decimal point ("2.0", "1e+20").
std::string float_text(double d);

// "invalid type: <what the node is>, expected <expected>", with the node's position.
Error invalid_type(const Node& node, std::string_view expected);

}  // namespace utils::yaml
