#pragma once
// A data source's text in its format into one JSON value: JSON, YAML (the shared
// reader), TOML (tables become objects, date-times RFC 3339 strings) and CSV (an array of
// objects keyed by the header row, every value a string).
#include <string_view>

#include "template-engine/src/errors.hpp"
#include "tpls/src/data_source/args.hpp"

namespace tpls {

// Fails with "invalid json source content", "invalid yaml source content",
// "invalid toml source content", "parse csv header failed" or "parse csv data failed"
// over the reader's error.
temra::Result<temra::Json> parse_source_text(std::string_view text, DataSourceFormat format,
                                             char csv_delimiter);

}  // namespace tpls
