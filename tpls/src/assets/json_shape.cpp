#include "tpls/src/assets/json_shape.hpp"

#include <fmt/format.h>

#include "template-engine/src/value/value.hpp"

namespace tpls::json_shape {

namespace {

std::string what_it_is(const nlohmann::json& value) {
    using temra::value::output_float;
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return fmt::format("floating point `{}`", temra::value::json_float(value.get<double>()));
        case nlohmann::json::value_t::string: return fmt::format("string \"{}\"", value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", what_it_is(value), expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string unknown_variant(std::string_view name, std::string_view expected) {
    return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

}  // namespace tpls::json_shape
