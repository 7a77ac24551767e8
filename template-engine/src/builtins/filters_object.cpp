// `get`: one member of an object (or element of an array) by a dotted path.
#include "template-engine/src/builtins/filters_number.hpp"

#include <fmt/format.h>

#include "template-engine/src/context.hpp"

namespace temra::builtins::filters::object {

Result<Json> get(const Json& value, const Args& args) {
    const Json* fallback = find_arg(args, "default");
    const Json* key_arg = find_arg(args, "key");
    if (!key_arg) return std::unexpected(Error::msg("The `get` filter has to have an `key` argument"));
    const std::string* key = value::as_string(*key_arg);
    if (!key) return std::unexpected(arg_type_error("get", "key", "String", *key_arg));

    if (const Json* found = value::pointer_lookup(value, get_json_pointer(*key))) return *found;
    if (fallback) return *fallback;
    return std::unexpected(Error::msg(fmt::format("Filter `get` tried to get key `{}` but it wasn't found", *key)));
}

}  // namespace temra::builtins::filters::object
