#pragma once
// JSON data-source text into the canonical template value, fast: simdjson reads the
// text, the tree is built once in its final form. Any text simdjson refuses (a syntax
// error, an integer beyond 64 bits) is read again by the value layer's reader, so edge
// cases and error messages are that reader's.
#include <string_view>

#include "template-engine/src/value/value.hpp"

namespace tpls {

temra::value::ParseResult read_json_text(std::string_view text);

}  // namespace tpls
