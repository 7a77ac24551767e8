#pragma once
// Values between the template engine and QuickJS: JSON into JavaScript for `args`, and
// a script's completion value back into JSON. Failures carry the cause texts the
// script function reports ("IO Error: unsupport value type", …).
#include <expected>
#include <string>

#include <quickjs.h>

#include "template-engine/src/value/value.hpp"

namespace tpls::script {

// A new JavaScript value (owned by the caller), or the reason it cannot be made.
std::expected<JSValue, std::string> json_to_js(JSContext* ctx, const temra::value::Json& value);

// The JSON of a JavaScript value; the value stays owned by the caller. Functions,
// symbols, big floats and big decimals fail; so do values nested deeper than a bound
// (a cyclic object) or larger than a bound in all (a huge sparse array).
std::expected<temra::value::Json, std::string> convert_js_val_to_json(JSContext* ctx, JSValueConst value);

}  // namespace tpls::script
