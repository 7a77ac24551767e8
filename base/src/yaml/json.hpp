#pragma once
// YAML to JSON: the reader that front matter, data sources, data cards and the
// configuration files share.
#include <nlohmann/json.hpp>

#include <string_view>

#include "base/src/error.hpp"
#include "base/src/yaml/node.hpp"

namespace utils::yaml {

// The JSON value of a document tree: mappings become objects (keys are the key scalars'
// text), sequences arrays, scalars as `resolve_scalar` types them. A key given twice in
// one mapping fails with "duplicate entry with key \"k\"" at the second key's position;
// a key that is a sequence or mapping fails with an invalid-type error.
Result<nlohmann::json> to_json(const Node& node);

// Parses `text` as one YAML document and returns its JSON value; an empty document is
// null. Errors are those of `parse_document` and `to_json`.
Result<nlohmann::json> parse(std::string_view text);

}  // namespace utils::yaml
