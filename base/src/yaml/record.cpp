#include "base/src/yaml/record.hpp"

#include <fmt/format.h>

#include "base/src/yaml/json.hpp"

namespace utils::yaml {

Result<void> read_struct(const Node& node, std::string_view struct_name, std::initializer_list<Field> fields) {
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
        if (auto r = fields.begin()[index].read(*value); !r) return r;
    }
    std::size_t index = 0;
    for (const Field& f : fields) {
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
        if (!out.emplace(k, std::move(v)).second)
            return fail(located(fmt::format("duplicate entry with key {:?}", k), *key));
    }
    return out;
}

Result<nlohmann::json> read_json_object(const Node& node) {
    if (!node.is_mapping()) return fail(invalid_type(node, "a map"));
    return to_json(node);
}

}  // namespace utils::yaml
