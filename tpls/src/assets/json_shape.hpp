#pragma once
// Reading fixed JSON shapes with the reasons a typed JSON reader gives when a value
// does not fit: "invalid type: integer `1`, expected a string", "missing field `file`".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tpls::json_shape {

// "invalid type: <what the value is>, expected <expected>"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
// "missing field `<name>`"
std::string missing_field(std::string_view name);
// "unknown variant `<name>`, expected <expected>"
std::string unknown_variant(std::string_view name, std::string_view expected);

}  // namespace tpls::json_shape
