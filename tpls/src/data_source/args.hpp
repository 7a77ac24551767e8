#pragma once
// The decoded arguments of `ds`. Decoding is strict: a field of the wrong kind fails
// with the typed reader's reason ("invalid type: integer `5`, expected a string");
// null counts as absent for every field but `src`; unknown names are ignored.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "template-engine/src/extension/args.hpp"

namespace tpls {

enum class DataSourceFormat { Json, Yaml, Toml, Csv };

// "json", "yaml", "toml" or "csv", exactly so.
std::optional<DataSourceFormat> format_from_name(std::string_view name);

struct DataSourceArgs {
    std::string src;
    bool post = false;
    std::uint32_t cache_secs = 0;
    std::optional<std::string> bearer;
    std::optional<DataSourceFormat> format;
    std::optional<nlohmann::json> json_payload;  // an object
    std::optional<std::string> csv_delimiter;
};

// Decodes the call's arguments; the error is the reader's reason text.
std::expected<DataSourceArgs, std::string> decode_data_source_args(const temra::Args& args);

}  // namespace tpls
