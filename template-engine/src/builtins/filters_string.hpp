#pragma once
// The built-in filters that transform text, and the number conversions `int` and
// `float` registered beside them. Each checks the piped value first (it must be a
// string), then its arguments in their listed order; the computation itself never
// fails. The ones that write their text into a buffer are registered as text filters.
#include <string>

#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::filters::string {

Result<void> upper(const Json& value, const Args& args, std::string& out);
Result<void> lower(const Json& value, const Args& args, std::string& out);
Result<Json> trim(const Json& value, const Args& args);
Result<Json> trim_start(const Json& value, const Args& args);
Result<Json> trim_end(const Json& value, const Args& args);
Result<Json> trim_start_matches(const Json& value, const Args& args);  // pat
Result<Json> trim_end_matches(const Json& value, const Args& args);    // pat
Result<void> truncate(const Json& value, const Args& args, std::string& out);  // length = 255, end = "…"
Result<Json> wordcount(const Json& value, const Args& args);
Result<Json> replace(const Json& value, const Args& args);             // from, to
Result<Json> capitalize(const Json& value, const Args& args);
Result<void> title(const Json& value, const Args& args, std::string& out);
Result<Json> linebreaksbr(const Json& value, const Args& args);
Result<Json> striptags(const Json& value, const Args& args);
Result<Json> spaceless(const Json& value, const Args& args);
Result<Json> urlencode(const Json& value, const Args& args);
Result<Json> urlencode_strict(const Json& value, const Args& args);
Result<Json> escape_html(const Json& value, const Args& args);  // registered as `escape`
Result<Json> escape_xml(const Json& value, const Args& args);
Result<Json> slugify(const Json& value, const Args& args);
Result<Json> addslashes(const Json& value, const Args& args);
Result<Json> split(const Json& value, const Args& args);  // pat

// Number conversions (filters_conversion.cpp).
Result<Json> int_filter(const Json& value, const Args& args);    // default = 0, base = 10
Result<Json> float_filter(const Json& value, const Args& args);  // default = 0.0

}  // namespace temra::builtins::filters::string
