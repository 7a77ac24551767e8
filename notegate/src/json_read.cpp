/*
 * Gives typed access to the fields of one JSON value and words the failures. Opening a reader
 * settles where each field's value lies, whether the input was an object or an array; the getters
 * then take a field's index and check its type and range. Errors come back as text in the
 * unexpected side, so nothing is thrown for a wrong type. The reader only points into the JSON
 * value, which must outlive it.
 */
#include "notegate/src/json_read.hpp"

#include <limits>

namespace notegate {

// Strings and numbers are shown through dump(), so a string appears quoted and escaped. Arrays and
// objects give only their kind, which keeps messages short however large the value is.
std::string json_kind_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: return "string " + value.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

namespace {

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + json_kind_text(value) + ", expected " + std::string(expected);
}

}  // namespace

// An object is searched by name, and a field not found stays nullptr until a getter decides
// whether that is an error. An array is matched by position and must have exactly as many elements
// as there are fields, so there an optional field has to be written as null. The names are held as
// views and must outlive the reader; string literals do.
Read<StructReader> StructReader::open(const Json& value, std::string_view name, std::vector<std::string_view> fields) {
    StructReader reader;
    reader.fields_ = std::move(fields);
    reader.values_.assign(reader.fields_.size(), nullptr);
    const std::string expected = "struct " + std::string(name);
    if (value.is_object()) {
        for (std::size_t i = 0; i < reader.fields_.size(); ++i) {
            auto it = value.find(reader.fields_[i]);
            if (it != value.end()) reader.values_[i] = &*it;
        }
        return reader;
    }
    if (value.is_array()) {
        if (value.size() != reader.fields_.size())
            return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " + expected +
                                   " with " + std::to_string(reader.fields_.size()) + " elements");
        for (std::size_t i = 0; i < reader.fields_.size(); ++i) reader.values_[i] = &value[i];
        return reader;
    }
    return std::unexpected(invalid_type(value, expected));
}

Read<std::string> StructReader::string(std::size_t i) const {
    const Json* v = values_[i];
    if (!v) return std::unexpected(missing(i));
    if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string"));
    return v->get<std::string>();
}

// Absent and null both give an empty optional; another type is still an error.
Read<std::optional<std::string>> StructReader::optional_string(std::size_t i) const {
    const Json* v = values_[i];
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string"));
    return std::optional<std::string>(v->get<std::string>());
}

Read<std::int64_t> StructReader::i64(std::size_t i) const {
    const Json* v = values_[i];
    if (!v) return std::unexpected(missing(i));
    // is_number_integer() is true for unsigned values as well. The parser stores non-negative
    // integers as unsigned, so this branch serves the negative ones.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        // Compared as unsigned before the cast, since a value above 9223372036854775807 does not
        // fit and would turn negative.
        if (v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected("invalid value: " + json_kind_text(*v) + ", expected i64");
        return std::int64_t(v->get<std::uint64_t>());
    }
    return std::unexpected(invalid_type(*v, "i64"));
}

Read<std::int32_t> StructReader::i32(std::size_t i) const {
    const Json* v = values_[i];
    if (!v) return std::unexpected(missing(i));
    if (!v->is_number_integer()) return std::unexpected(invalid_type(*v, "i32"));
    // Each signedness is compared in its own 64-bit type. Read as signed, 18446744073709551615
    // would become -1 and seem to fit; compared as unsigned it is refused, as is 3000000000, which
    // exceeds 2147483647.
    const bool fits = v->is_number_unsigned()
                          ? v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                          : v->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                v->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!fits) return std::unexpected("invalid value: " + json_kind_text(*v) + ", expected i32");
    return std::int32_t(v->get<std::int64_t>());
}

Read<Json> StructReader::any(std::size_t i) const {
    if (!values_[i]) return std::unexpected(missing(i));
    // Returns a copy, so the result does not depend on the source value's lifetime.
    return *values_[i];
}

}  // namespace notegate
