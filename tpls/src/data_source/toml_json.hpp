#pragma once
// TOML documents into the JSON model: tables become objects, arrays arrays; dates,
// times and date-times become their RFC 3339 texts; floats that are not finite null.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tpls {

// The error is the TOML reader's description with its line and column.
std::expected<nlohmann::json, std::string> toml_to_json(std::string_view text);

}  // namespace tpls
