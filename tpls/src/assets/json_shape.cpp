/*
 * Builds the reason texts for JSON that does not fit a shape; the wrong-kind wording is taken from
 * the YAML record reader's error, so both phrase it alike.
 */
#include "tpls/src/assets/json_shape.hpp"

#include <fmt/format.h>

#include "base/src/yaml/record.hpp"

namespace tpls::json_shape {

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return utils::yaml::from_json::invalid_type(value, expected).message();
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string unknown_variant(std::string_view name, std::string_view expected) {
    return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

}  // namespace tpls::json_shape
