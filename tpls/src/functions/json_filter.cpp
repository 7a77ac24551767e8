/*
 * Parses the text of a string value into a template value; a non-string input or text that does
 * not parse gives an error, the latter with the parser's message as cause.
 */
#include "tpls/src/functions/json_filter.hpp"

#include "template-engine/src/value/value.hpp"

namespace tpls {

temra::Result<temra::Json> FuncJson::filter(const temra::Json& value, const temra::Args&) const {
    if (!value.is_string()) return std::unexpected(temra::Error::msg("json filter needs a string value"));
    auto parsed = temra::value::parse_json(value.get_ref<const std::string&>());
    if (!parsed)
        return std::unexpected(temra::Error::chain("parse json contents failed", temra::text_cause(parsed.error.message)));
    return std::move(*parsed.value);
}

}  // namespace tpls
