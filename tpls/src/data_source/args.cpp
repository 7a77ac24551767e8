/*
 * Checks the arguments of one call in a fixed order and returns at the first misfit, so of several
 * bad fields only the earliest checked is reported. `src` is required; the other fields are looked
 * up through present() and keep the struct's defaults when absent or null.
 */
#include "tpls/src/data_source/args.hpp"

#include <limits>

#include "base/src/error.hpp"
#include "tpls/src/assets/json_shape.hpp"

namespace tpls {

namespace {

using json_shape::invalid_type;
using Json = nlohmann::json;

// Serves as the expected part of two messages; "xml" gives "unknown variant `xml`, expected one of
// `json`, `yaml`, `toml`, `csv`".
constexpr std::string_view kFormats = "one of `json`, `yaml`, `toml`, `csv`";

// The member of that name unless it is absent or null.
const Json* present(const temra::Args& args, const char* name) {
    const Json* v = args.get(name);
    return v && !v->is_null() ? v : nullptr;
}

// An empty optional is a success meaning "not given"; only a non-string value is an error. An
// empty string counts as given.
std::expected<std::optional<std::string>, std::string> optional_string(const temra::Args& args, const char* name) {
    const Json* v = present(args, name);
    if (!v) return std::nullopt;
    if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string"));
    return v->get<std::string>();
}

}  // namespace

std::optional<DataSourceFormat> format_from_name(std::string_view name) {
    if (name == "json") return DataSourceFormat::Json;
    if (name == "yaml") return DataSourceFormat::Yaml;
    if (name == "toml") return DataSourceFormat::Toml;
    if (name == "csv") return DataSourceFormat::Csv;
    return std::nullopt;
}

std::expected<DataSourceArgs, std::string> decode_data_source_args(const temra::Args& args) {
    DataSourceArgs out;
    // Read without present(), so a null `src` fails as a wrong type and not as a missing field.
    const Json* src = args.get("src");
    if (!src) return std::unexpected(json_shape::missing_field("src"));
    if (!src->is_string()) return std::unexpected(invalid_type(*src, "a string"));
    out.src = src->get<std::string>();

    if (const Json* post = present(args, "post")) {
        if (!post->is_boolean()) return std::unexpected(invalid_type(*post, "a boolean"));
        out.post = post->get<bool>();
    }
    if (const Json* secs = present(args, "cache_secs")) {
        // Unsigned is tested first because is_number_integer() is true for it as well, and a huge
        // value read as int64 could turn negative. The signed branch still needs the upper bound:
        // a Json built from a C++ int is signed even when positive. 4294967295 passes, 4294967296
        // fails, and a float such as 600.0 is a wrong type.
        if (secs->is_number_unsigned()) {
            if (secs->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
                return std::unexpected("invalid value: integer `" + std::to_string(secs->get<std::uint64_t>()) +
                                       "`, expected u32");
            out.cache_secs = std::uint32_t(secs->get<std::uint64_t>());
        } else if (secs->is_number_integer()) {
            const std::int64_t v = secs->get<std::int64_t>();
            if (v < 0 || v > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                return std::unexpected("invalid value: integer `" + std::to_string(v) + "`, expected u32");
            out.cache_secs = std::uint32_t(v);
        } else {
            return std::unexpected(invalid_type(*secs, "u32"));
        }
    }
    out.bearer = TRY(optional_string(args, "bearer"));
    if (const Json* format = present(args, "format")) {
        if (!format->is_string()) return std::unexpected(invalid_type(*format, kFormats));
        auto known = format_from_name(format->get_ref<const std::string&>());
        if (!known) return std::unexpected(json_shape::unknown_variant(format->get_ref<const std::string&>(), kFormats));
        out.format = *known;
    }
    // An array or a string is refused here, while an empty object is kept as a given payload.
    if (const Json* payload = present(args, "json_payload")) {
        if (!payload->is_object()) return std::unexpected(invalid_type(*payload, "a map"));
        out.json_payload = *payload;
    }
    out.csv_delimiter = TRY(optional_string(args, "csv_delimiter"));
    return out;
}

}  // namespace tpls
