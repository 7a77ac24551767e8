#pragma once
// The array filters: first, last, nth, join, sort, unique, slice, group_by, filter,
// map and concat. Each takes the piped value as an array (anything else is the
// value-type error with "Vec<Value>") and works on copies; the input is never changed.
#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::filters::array {

Result<Json> first(const Json& value, const Args& args);
Result<Json> last(const Json& value, const Args& args);
Result<Json> nth(const Json& value, const Args& args);
Result<Json> join(const Json& value, const Args& args);
Result<Json> sort(const Json& value, const Args& args);
Result<Json> unique(const Json& value, const Args& args);
Result<Json> slice(const Json& value, const Args& args);
Result<Json> group_by(const Json& value, const Args& args);
Result<Json> filter(const Json& value, const Args& args);
Result<Json> map(const Json& value, const Args& args);
Result<Json> concat(const Json& value, const Args& args);

}  // namespace temra::builtins::filters::array
