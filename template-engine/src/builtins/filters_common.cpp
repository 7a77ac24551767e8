// Length and reversal of strings and arrays, and the two text forms of any value.
#include "template-engine/src/builtins/filters_common.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "template-engine/src/unicode/unicode.hpp"

namespace temra::builtins::filters::common {

// A string is measured in decoded characters, not bytes, so a two-byte "é" counts as 1; each step
// moves on by the byte length that decode reports. Arrays count their elements and objects their
// members.
Result<Json> length(const Json& value, const Args&) {
    if (const std::string* s = value::as_string(value)) {
        std::uint64_t n = 0;
        for (size_t i = 0; i < s->size(); i += unicode::decode(*s, i).len) ++n;
        return value::make_integer(n);
    }
    if (value.is_array() || value.is_object()) return value::make_integer(static_cast<std::uint64_t>(value.size()));
    return std::unexpected(Error::msg("Filter `length` was used on a value that isn't an array, an object, or a string."));
}

Result<Json> reverse(const Json& value, const Args&) {
    if (const std::string* s = value::as_string(value)) {
        // Characters are decoded first and then written back to front, because reversing raw bytes
        // would scramble multi-byte UTF-8. The unit is the code point, so a combining mark ends up
        // before the letter it followed.
        std::vector<char32_t> chars;
        for (size_t i = 0; i < s->size();) {
            unicode::Decoded d = unicode::decode(*s, i);
            chars.push_back(d.cp);
            i += d.len;
        }
        std::string out;
        out.reserve(s->size());
        for (auto it = chars.rbegin(); it != chars.rend(); ++it) unicode::append_utf8(out, *it);
        return Json(std::move(out));
    }
    // Reverse iterators build a new array from copies, leaving the input as it was.
    if (const Json::array_t* a = value::as_array(value)) return Json(Json::array_t(a->rbegin(), a->rend()));
    return std::unexpected(Error::msg(fmt::format(
        "Filter `reverse` received an incorrect type for arg `value`: got `{}` but expected Array|String",
        value::to_json(value))));
}

Result<Json> json_encode(const Json& value, const Args& args) {
    const Json* pretty = find_arg(args, "pretty");
    // A missing `pretty`, or one that as_bool cannot read, selects the compact form instead of
    // raising an error.
    bool is_pretty = pretty && value::as_bool(*pretty).value_or(false);
    return Json(is_pretty ? value::to_json_pretty(value) : value::to_json(value));
}

Result<Json> as_str(const Json& value, const Args&) { return Json(value::output_text(value)); }

}  // namespace temra::builtins::filters::common
