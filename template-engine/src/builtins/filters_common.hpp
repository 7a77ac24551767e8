#pragma once
// The common built-in filters `length`, `reverse`, `json_encode` and `as_str`.
#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::filters::common {

Result<Json> length(const Json& value, const Args& args);
Result<Json> reverse(const Json& value, const Args& args);
Result<Json> json_encode(const Json& value, const Args& args);  // pretty (true switches it on)
Result<Json> as_str(const Json& value, const Args& args);

}  // namespace temra::builtins::filters::common
