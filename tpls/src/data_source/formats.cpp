/*
 * Turns the text of a data source into one JSON value by handing it to the reader for its format
 * and wrapping that reader's failure in a message for the format. CSV is the one format whose
 * value is assembled here, row by row. YAML and TOML results are canonicalized after reading,
 * while JSON comes from its reader already in that form.
 */
#include "tpls/src/data_source/formats.hpp"

#include "base/src/csv/reader.hpp"
#include "base/src/log.hpp"
#include "base/src/yaml/json.hpp"
#include "tpls/src/engine_error.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/data_source/json_read.hpp"
#include "tpls/src/data_source/toml_json.hpp"

namespace tpls {

namespace {

constexpr std::string_view LOG_TARGET = "tpls::data_source";

temra::Result<temra::Json> csv_to_json(std::string_view text, char delimiter) {
    auto table = utils::csv::read(text, {.delimiter = delimiter});
    // The reader says whether the header row or the data failed; its own message is kept as the
    // cause either way.
    if (!table) {
        const char* message = table.error().in_header ? "parse csv header failed" : "parse csv data failed";
        return std::unexpected(temra::Error::chain(message, temra::text_cause(table.error().message)));
    }
    // Made as an array from the start, so a table with a header and no records gives [] and not
    // null.
    temra::Json rows = temra::Json::array();
    // Names and fields pair up by position, so the header needs at least as many names as a record
    // has fields. Header "a,b" with record "1,2" gives {"a":"1","b":"2"}.
    for (const auto& record : table->records) {
        temra::Json row = temra::Json::object();
        // A repeated header name: the later column wins.
        for (size_t i = 0; i < record.size(); ++i) row[table->header[i]] = record[i];
        LOG_TRACE(LOG_TARGET, "csv row: {}", temra::value::debug_text(row));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

temra::Result<temra::Json> parse_source_text(std::string_view text, DataSourceFormat format, char csv_delimiter) {
    switch (format) {
        case DataSourceFormat::Json: {
            auto parsed = read_json_text(text);
            if (!parsed)
                return std::unexpected(
                    temra::Error::chain("invalid json source content", temra::text_cause(parsed.error.message)));
            return std::move(*parsed.value);
        }
        case DataSourceFormat::Yaml: {
            auto parsed = utils::yaml::parse(text);
            if (!parsed) return std::unexpected(temra::Error::chain("invalid yaml source content", engine_cause(parsed.error())));
            temra::value::canonicalize(*parsed);
            return std::move(*parsed);
        }
        case DataSourceFormat::Toml: {
            auto parsed = toml_to_json(text);
            if (!parsed)
                return std::unexpected(
                    temra::Error::chain("invalid toml source content", temra::text_cause(parsed.error())));
            // TOML integers arrive as the signed kind; the canonical form holds non-negative ones
            // as unsigned.
            temra::value::canonicalize(*parsed);
            return std::move(*parsed);
        }
        case DataSourceFormat::Csv: return csv_to_json(text, csv_delimiter);
    }
    return std::unexpected(temra::Error::msg("unknown data source format"));
}

}  // namespace tpls
