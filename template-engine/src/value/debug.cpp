// One-line debug text of template values, used in engine and filter messages.
#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::value {

// Appends one line of text that shows a value together with its kind, recursing into arrays and
// objects and writing everything into the caller's one buffer. Numbers go through `append_json`,
// so a float keeps its fraction and 1.0 reads Number(1.0) while the integer 1 reads Number(1).
// `debug_text` is the same walk started on an empty string.
void append_debug_text(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            out += value.get<bool>() ? "Bool(true)" : "Bool(false)";
            return;
        case Json::value_t::number_unsigned:
        case Json::value_t::number_integer:
        case Json::value_t::number_float:
            out += "Number(";
            append_json(out, value);
            out += ')';
            return;
        case Json::value_t::string:
            out += "String(";
            // Quoting keeps the string 1, shown as String("1"), distinct from Number(1). Member
            // names below get the same quoting.
            out += temra::debug::quote(*value.get_ptr<const Json::string_t*>());
            out += ')';
            return;
        case Json::value_t::array: {
            out += "Array [";
            bool first = true;
            for (const auto& el : *value.get_ptr<const Json::array_t*>()) {
                if (!first) out += ", ";
                first = false;
                append_debug_text(out, el);
            }
            out += ']';
            return;
        }
        case Json::value_t::object: {
            out += "Object {";
            bool first = true;
            for (const auto& [key, val] : *value.get_ptr<const Json::object_t*>()) {
                if (!first) out += ", ";
                first = false;
                out += temra::debug::quote(key);
                out += ": ";
                append_debug_text(out, val);
            }
            out += '}';
            return;
        }
        // Discarded and binary values also end up here and read as Null.
        default:
            out += "Null";
            return;
    }
}

std::string debug_text(const Json& value) {
    std::string s;
    append_debug_text(s, value);
    return s;
}

}  // namespace temra::value
