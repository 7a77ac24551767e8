/*
 * Parses TOML text and rebuilds the tree as JSON, walking it recursively from the root table.
 * Dates and times have no JSON type of their own, so they go through the library's stream output.
 * Syntax errors arrive as exceptions and are turned into an error string here, so callers need no
 * handler for them.
 */
#include "tpls/src/data_source/toml_json.hpp"

#include <toml++/toml.h>

#include <cmath>
#include <sstream>

namespace tpls {

namespace {

// Serves dates, times and date-times alike, since the library has a stream operator for each.
template <class T>
std::string printed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

nlohmann::json convert(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: {
            // Created as an object up front, so an empty table gives {} and not null.
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, child] : *node.as_table()) object[std::string(key.str())] = convert(child);
            return object;
        }
        case toml::node_type::array: {
            // An empty array likewise stays [], and the elements keep their order.
            nlohmann::json array = nlohmann::json::array();
            for (const auto& child : *node.as_array()) array.push_back(convert(child));
            return array;
        }
        case toml::node_type::string: return node.as_string()->get();
        case toml::node_type::integer: return node.as_integer()->get();
        case toml::node_type::floating_point: {
            const double d = node.as_floating_point()->get();
            // JSON has no way to write inf or nan, so those become null while 1.5 stays a number.
            return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json();
        }
        case toml::node_type::boolean: return node.as_boolean()->get();
        case toml::node_type::date: return printed(node.as_date()->get());
        case toml::node_type::time: return printed(node.as_time()->get());
        case toml::node_type::date_time: return printed(node.as_date_time()->get());
        // Only the library's "none" kind is left, which stands for no value.
        default: return nullptr;
    }
}

}  // namespace

std::expected<nlohmann::json, std::string> toml_to_json(std::string_view text) {
    try {
        toml::table table = toml::parse(text);
        return convert(table);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        return std::unexpected(std::string(e.description()) + " at line " + std::to_string(at.line) + " column " +
                               std::to_string(at.column));
    }
}

}  // namespace tpls
