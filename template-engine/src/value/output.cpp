// Template output text of values and the HTML / XML escaping routines.
#include "template-engine/src/value/value.hpp"

namespace temra::value {

void append_output(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_unsigned:
            append_integer(out, value.get<std::uint64_t>());
            break;
        case Json::value_t::number_integer:
            append_integer(out, value.get<std::int64_t>());
            break;
        case Json::value_t::number_float:
            append_output_float(out, value.get<double>());
            break;
        case Json::value_t::string:
            out += *value.get_ptr<const Json::string_t*>();
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& el : *value.get_ptr<const Json::array_t*>()) {
                if (!first) out += ", ";
                first = false;
                append_output(out, el);
            }
            out += ']';
            break;
        }
        case Json::value_t::object:
            out += "[object]";
            break;
        default:  // null (and nlohmann's internal kinds) print nothing
            break;
    }
}

std::string output_text(const Json& value) {
    std::string s;
    append_output(s, value);
    return s;
}

// Appending to a caller's buffer leaves growth to the buffer (repeated exact reserves
// would make long outputs quadratic); the standalone form reserves twice the input.
void append_escape_html(std::string& out, std::string_view text) {
    size_t run = 0;  // start of the pending unescaped run
    for (size_t i = 0; i < text.size(); ++i) {
        const char* rep;
        switch (text[i]) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '"': rep = "&quot;"; break;
            case '\'': rep = "&#x27;"; break;
            case '/': rep = "&#x2F;"; break;
            default: continue;
        }
        out.append(text.data() + run, i - run);
        out += rep;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    append_escape_html(out, text);
    return out;
}

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace temra::value
