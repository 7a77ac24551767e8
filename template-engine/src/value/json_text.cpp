// JSON writers (compact and pretty) with the program's float form, and the reader.
#include "template-engine/src/value/value.hpp"

#include "template-engine/src/unicode/utf8.hpp"

namespace temra::value {
namespace {

// Turns values into JSON text and JSON text into values. All writers share one recursive `write`,
// in which an indent of 0 means compact and any other value is the number of blanks per level.
// Reading runs in a fixed order: a bracket count refuses text that nests too deeply, nlohmann
// parses the rest, and the result is made canonical before it is handed out. Failures come back as
// a message in the result.
constexpr char kHex[] = "0123456789abcdef";

void write(std::string& out, const Json& v, int indent, int level);

void newline(std::string& out, int indent, int level) {
    out += '\n';
    out.append(static_cast<size_t>(indent * level), ' ');
}

void write(std::string& out, const Json& v, int indent, int level) {
    switch (v.type()) {
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_unsigned:
            append_integer(out, v.get<std::uint64_t>());
            return;
        case Json::value_t::number_integer:
            append_integer(out, v.get<std::int64_t>());
            return;
        case Json::value_t::number_float:
            append_json_float(out, v.get<double>());
            return;
        case Json::value_t::string:
            append_json_string(out, *v.get_ptr<const Json::string_t*>());
            return;
        case Json::value_t::array: {
            const auto& arr = *v.get_ptr<const Json::array_t*>();
            out += '[';
            bool first = true;
            for (const auto& el : arr) {
                if (!first) out += ',';
                first = false;
                // Children sit one level deeper than their container. With an indent of 2, the 1
                // in {"a":[1]} is written at level 2, after four blanks.
                if (indent) newline(out, indent, level + 1);
                write(out, el, indent, level + 1);
            }
            // The closing bracket goes back to the container's own level. An empty container skips
            // this and stays "[]" on one line.
            if (indent && !arr.empty()) newline(out, indent, level);
            out += ']';
            return;
        }
        case Json::value_t::object: {
            const auto& obj = *v.get_ptr<const Json::object_t*>();
            out += '{';
            bool first = true;
            for (const auto& [key, val] : obj) {
                if (!first) out += ',';
                first = false;
                if (indent) newline(out, indent, level + 1);
                append_json_string(out, key);
                out += indent ? ": " : ":";
                write(out, val, indent, level + 1);
            }
            if (indent && !obj.empty()) newline(out, indent, level);
            out += '}';
            return;
        }
        default:  // null, and nlohmann's discarded/binary kinds, which template data never holds
            out += "null";
            return;
    }
}

// Refuses text whose arrays and objects nest deeper than kMaxDepth, before the reader
// and the walks after it recurse through it. Brackets inside strings do not count.
std::optional<std::string> too_deep(std::string_view text) {
    // `line_start` is the offset of the current line's first byte, so columns count bytes, not
    // characters.
    size_t depth = 0, line = 1, line_start = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            // A backslash at the very end only moves `i` past the size, which ends the loop.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '\n':
                ++line;
                line_start = i + 1;
                break;
            case '[':
            case '{':
                // The depth is raised before the test, so exactly kMaxDepth open brackets pass and
                // the next one is refused. For a line starting at offset 10, a bracket at offset
                // 12 is reported as column 3.
                if (++depth > kMaxDepth)
                    return "nested deeper than " + std::to_string(kMaxDepth) + " levels at line " + std::to_string(line) +
                           ", column " + std::to_string(i - line_start + 1);
                break;
            case ']':
            case '}':
                // A stray closing bracket must not wrap the unsigned depth round to a huge number;
                // the parser is left to report it.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return std::nullopt;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // A length of 0 marks an ill-formed byte. Only that byte is replaced and stepped over, so
        // the next one is examined afresh; a well-formed sequence is copied whole.
        size_t n = utf8_sequence_length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for one ill-formed byte
            ++i;
        } else {
            out.append(text.data() + i, n);
            i += n;
        }
    }
    out += '"';
}

void append_json(std::string& out, const Json& value) { write(out, value, 0, 0); }

void append_json_pretty(std::string& out, const Json& value) { write(out, value, 2, 0); }

std::string to_json(const Json& value) {
    std::string s;
    append_json(s, value);
    return s;
}

std::string to_json_pretty(const Json& value) {
    std::string s;
    append_json_pretty(s, value);
    return s;
}

ParseResult parse_json(std::string_view text) {
    ParseResult r;
    // This must come before `Json::parse` and `canonicalize`, because `canonicalize` recurses once
    // per level.
    if (auto deep = too_deep(text)) {
        r.error.message = std::move(*deep);
        return r;
    }
    try {
        Json v = Json::parse(text.begin(), text.end());
        canonicalize(v);
        // The value is set only after both steps have succeeded, so an exception from either
        // leaves it empty and the result tests false.
        r.value = std::move(v);
    } catch (const std::exception& e) {
        r.error.message = e.what();
    }
    return r;
}

}  // namespace temra::value
