#pragma once
// Reading document trees into typed records, with the reader's standard messages:
// "missing field `name`", "duplicate field `cfg`", "invalid type: string \"x\",
// expected a sequence" (each followed by the position where the tree has one).
// The same readers work on parsed JSON values in the namespace `from_json` (no
// positions there: a JSON value keeps none).
//
//   Location loc;
//   TRY(read_struct(node, "Location", {
//       field("location", loc.location, read_string_list),
//       optional_field("theme", loc.theme, read_string),
//       field("qs", loc.qs, read_string_map),
//   }));
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/src/error.hpp"
#include "base/src/yaml/node.hpp"
#include "base/src/yaml/scalar.hpp"

namespace utils::yaml {

// One named field of a record: its key, whether it must be present, and how its value
// is read into the record.
struct Field {
    std::string_view key;
    bool required;
    std::function<Result<void>(const Node&)> read;
};

// Reads a mapping as the record `struct_name`. Entries are taken in document order:
// a field key seen a second time fails with "duplicate field `key`", a field's read
// error is returned as is, and keys that name no field are skipped whatever their
// value. Then required fields are checked in the order given: the first one absent
// fails with "missing field `key`". A null node reads as a mapping with no entries;
// any other non-mapping fails with "invalid type: …, expected struct <struct_name>".
Result<void> read_struct(const Node& node, std::string_view struct_name, std::initializer_list<Field> fields);

// A scalar's text as written ("2" for the number 2, "~" for the null word); other
// nodes fail with "expected a string".
Result<std::string> read_string(const Node& node);
// A sequence of scalars' texts ("expected a sequence").
Result<std::vector<std::string>> read_string_list(const Node& node);
// A mapping of scalar keys to scalar texts ("expected a map"); a key given twice fails.
Result<std::unordered_map<std::string, std::string>> read_string_map(const Node& node);
// A mapping as a JSON object of `to_json` values ("expected a map").
Result<nlohmann::json> read_json_object(const Node& node);

// A sequence whose items are read by `read_item` ("expected a sequence").
template <class ReadItem>
auto read_list(const Node& node, ReadItem read_item)
    -> Result<std::vector<typename std::invoke_result_t<ReadItem, const Node&>::value_type>> {
    using Item = typename std::invoke_result_t<ReadItem, const Node&>::value_type;
    if (!node.is_sequence()) return fail(invalid_type(node, "a sequence"));
    std::vector<Item> out;
    out.reserve(node.items.size());
    for (const NodePtr& item : node.items) out.push_back(TRY(read_item(*item)));
    return out;
}

// A required field stored into `out` by `read` (a function from a node to Result<T>).
template <class T, class Read>
Field field(std::string_view key, T& out, Read read) {
    return Field{key, true, [&out, read](const Node& value) -> Result<void> {
                     out = TRY(read(value));
                     return {};
                 }};
}

// An optional field: a null value (empty or a null word) leaves `out` absent.
template <class T, class Read>
Field optional_field(std::string_view key, std::optional<T>& out, Read read) {
    return Field{key, false, [&out, read](const Node& value) -> Result<void> {
                     if (is_null(value)) return {};
                     out = TRY(read(value));
                     return {};
                 }};
}

namespace from_json {

using Json = nlohmann::json;

// One named field of a record read from a JSON object.
struct Field {
    std::string_view key;
    bool required;
    std::function<Result<void>(const Json&)> read;
};

// How a value is named in an "invalid type" message: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"abc\"", "sequence" or "map".
std::string describe(const Json& value);
// "invalid type: <what the value is>, expected <expected>"
Error invalid_type(const Json& value, std::string_view expected);

// Reads an object as the record `struct_name`, as the tree form does (members in the
// object's order, unknown members skipped, then the first absent required field fails
// with "missing field `key`"); anything but an object, null included, fails with
// "invalid type: …, expected struct <struct_name>".
Result<void> read_struct(const Json& value, std::string_view struct_name, std::initializer_list<Field> fields);

Result<std::string> read_string(const Json& value);                 // "expected a string"
Result<bool> read_bool(const Json& value);                          // "expected a boolean"
Result<std::vector<std::string>> read_string_list(const Json& value);  // "expected a sequence"

template <class ReadItem>
using ItemOf = typename std::invoke_result_t<ReadItem, const Json&>::value_type;

// An array whose items are read by `read_item` ("expected a sequence").
template <class ReadItem>
auto read_list(const Json& value, ReadItem read_item) -> Result<std::vector<ItemOf<ReadItem>>> {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<ItemOf<ReadItem>> out;
    out.reserve(value.size());
    for (const Json& item : value) out.push_back(TRY(read_item(item)));
    return out;
}

// An object whose member values are read by `read_item` ("expected a map").
template <class ReadItem>
auto read_map(const Json& value, ReadItem read_item) -> Result<std::map<std::string, ItemOf<ReadItem>>> {
    if (!value.is_object()) return fail(invalid_type(value, "a map"));
    std::map<std::string, ItemOf<ReadItem>> out;
    for (const auto& [key, item] : value.items()) out.emplace(key, TRY(read_item(item)));
    return out;
}

// A required field stored into `out` by `read` (a function from a value to Result<T>).
template <class T, class Read>
Field field(std::string_view key, T& out, Read read) {
    return Field{key, true, [&out, read](const Json& value) -> Result<void> {
                     out = TRY(read(value));
                     return {};
                 }};
}

// An optional field: null leaves `out` absent.
template <class T, class Read>
Field optional_field(std::string_view key, std::optional<T>& out, Read read) {
    return Field{key, false, [&out, read](const Json& value) -> Result<void> {
                     if (value.is_null()) return {};
                     out = TRY(read(value));
                     return {};
                 }};
}

}  // namespace from_json

}  // namespace utils::yaml
