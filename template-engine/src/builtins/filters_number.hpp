#pragma once
// The built-in number filters `pluralize`, `round` and `filesizeformat`, and the
// object filter `get`.
#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::filters::number {

Result<Json> pluralize(const Json& value, const Args& args);       // plural = "s", singular = ""
Result<Json> round(const Json& value, const Args& args);           // method = "common", precision = 0
Result<Json> filesizeformat(const Json& value, const Args& args);

}  // namespace temra::builtins::filters::number

namespace temra::builtins::filters::object {

Result<Json> get(const Json& value, const Args& args);  // key (required), default (any value)

}  // namespace temra::builtins::filters::object
