/*
 * Fills typed records from document trees and, in `from_json`, from JSON values. `read_struct`
 * matches each entry to a listed field by key and runs that field's reader, which for `field` and
 * `optional_field` writes straight into the caller's variable. The first error ends the read and
 * nothing is rolled back, so a record may be half filled when it fails. `read_string` takes any
 * scalar of a tree by its text but only a real string from JSON: the number 2 gives "2" in one and
 * an error in the other.
 */
#include "base/src/yaml/record.hpp"

#include <fmt/format.h>

#include "base/src/yaml/json.hpp"

namespace utils::yaml {

Result<void> read_struct(const Node& node, std::string_view struct_name, std::initializer_list<Field> fields) {
    // A null node passes and has no entries, so a record of optional fields succeeds, while a
    // required one is reported as missing, not as a wrong type.
    if (!node.is_mapping() && !is_null(node))
        return fail(invalid_type(node, fmt::format("struct {}", struct_name)));
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : node.entries) {
        if (!key->is_scalar()) continue;
        std::size_t index = 0;
        for (const Field& f : fields) {
            if (f.key == key->text) break;
            ++index;
        }
        if (index == fields.size()) continue;
        if (seen[index]) return fail(located(fmt::format("duplicate field `{}`", key->text), *key));
        seen[index] = true;
        // `index` is the field's place in the list, shared with `seen`; an initializer list has no
        // subscript, hence `begin()`.
        if (auto r = fields.begin()[index].read(*value); !r) return r;
    }
    std::size_t index = 0;
    for (const Field& f : fields) {
        // An absent field has no key to point at, so the position is that of the whole record.
        if (f.required && !seen[index]) return fail(located(fmt::format("missing field `{}`", f.key), node));
        ++index;
    }
    return {};
}

Result<std::string> read_string(const Node& node) {
    if (!node.is_scalar()) return fail(invalid_type(node, "a string"));
    return node.text;
}

Result<std::vector<std::string>> read_string_list(const Node& node) { return read_list(node, read_string); }

Result<std::unordered_map<std::string, std::string>> read_string_map(const Node& node) {
    if (!node.is_mapping()) return fail(invalid_type(node, "a map"));
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, value] : node.entries) {
        std::string k = TRY(read_string(*key));
        std::string v = TRY(read_string(*value));
        // `k` is copied into the map, not moved, because the message still needs it.
        if (!out.emplace(k, std::move(v)).second)
            return fail(located(fmt::format("duplicate entry with key {:?}", k), *key));
    }
    return out;
}

Result<nlohmann::json> read_json_object(const Node& node) {
    if (!node.is_mapping()) return fail(invalid_type(node, "a map"));
    return to_json(node);
}

namespace from_json {

std::string describe(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return fmt::format("boolean `{}`", v.get<bool>());
    // Unsigned comes first because `is_number_integer` is true for unsigned numbers too, and
    // 18446744073709551615 read as signed would print as -1.
    if (v.is_number_unsigned()) return fmt::format("integer `{}`", v.get<std::uint64_t>());
    if (v.is_number_integer()) return fmt::format("integer `{}`", v.get<std::int64_t>());
    if (v.is_number_float()) return fmt::format("floating point `{}`", float_text(v.get<double>()));
    if (v.is_string()) return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
    if (v.is_array()) return "sequence";
    return "map";
}

Error invalid_type(const Json& value, std::string_view expected) {
    return Error(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

Result<void> read_struct(const Json& value, std::string_view struct_name, std::initializer_list<Field> fields) {
    if (!value.is_object()) return fail(invalid_type(value, fmt::format("struct {}", struct_name)));
    // An object holds each key once, so no member can be seen twice.
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, member] : value.items()) {
        std::size_t index = 0;
        for (const Field& f : fields) {
            if (f.key == key) break;
            ++index;
        }
        if (index == fields.size()) continue;
        // Marked even when the member is null: a required field set to null reaches its reader
        // instead of counting as missing.
        seen[index] = true;
        if (auto r = fields.begin()[index].read(member); !r) return r;
    }
    std::size_t index = 0;
    for (const Field& f : fields) {
        if (f.required && !seen[index]) return fail(fmt::format("missing field `{}`", f.key));
        ++index;
    }
    return {};
}

Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<std::vector<std::string>> read_string_list(const Json& value) { return read_list(value, read_string); }

}  // namespace from_json

}  // namespace utils::yaml
