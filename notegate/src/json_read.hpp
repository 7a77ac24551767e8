#pragma once
// Strict reading of the note service's JSON models: a model is an object whose keys are
// its field names (other keys ignored) or an array of its field values in declaration
// order. Failures read like a typed JSON reader's: "missing field `code`",
// "invalid type: string \"x\", expected i64", "invalid type: integer `1`, expected
// struct DocItem".
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace notegate {

using Json = nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;

// "integer `1`", "string \"x\"", "floating point `1.5`", "map", "sequence", …
std::string json_kind_text(const Json& value);

class StructReader {
public:
    static Read<StructReader> open(const Json& value, std::string_view name, std::vector<std::string_view> fields);

    // The value of field `i`, or nullptr when absent.
    const Json* get(std::size_t i) const { return values_[i]; }

    Read<std::string> string(std::size_t i) const;
    Read<std::optional<std::string>> optional_string(std::size_t i) const;
    Read<std::int64_t> i64(std::size_t i) const;
    Read<std::int32_t> i32(std::size_t i) const;
    // Any JSON value, null included; the field must be there.
    Read<Json> any(std::size_t i) const;

    std::string missing(std::size_t i) const { return "missing field `" + std::string(fields_[i]) + "`"; }

private:
    std::vector<std::string_view> fields_;
    std::vector<const Json*> values_;
};

}  // namespace notegate
