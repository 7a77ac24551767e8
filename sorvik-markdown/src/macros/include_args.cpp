/*
 * Turns the JSON keyword arguments of a macro call into typed structs or an error.
 * IncludeArgs::try_from checks its fields in a fixed order and returns at the first failure, so
 * one call reports one problem. Both try_from functions make their errors through invalid() and
 * wrong_type(), which keeps the wording uniform, and optional_field() holds the rule shared by the
 * keys that may be absent. The struct's debug() shows the values after defaults have been applied.
 */
#include "sorvik-markdown/src/macros/include_args.hpp"

namespace sorvik_markdown::macros {
namespace {

// The value as an error message shows it: "integer `1`", "string \"x\"", "boolean `true`".
std::string describe(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump() already adds the quotes and escapes.
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::array: return "sequence";
    default: return "map";
    }
}

utils::Error invalid(std::string cause) { return utils::Error(std::move(cause)).context("invalid args"); }

utils::Error wrong_type(const nlohmann::json& v, std::string_view expected) {
    return invalid("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

// An optional field: absent and null give none; another kind than `want` is an error.
template <class T>
utils::Result<std::optional<T>> optional_field(const nlohmann::json& args, const char* key,
                                               nlohmann::json::value_t want, std::string_view expected) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<T>{};
    // The JSON kind must match exactly and nothing is converted: the string "true" is refused
    // where a boolean is wanted.
    if (it->type() != want) return utils::fail(wrong_type(*it, expected));
    return std::optional<T>(it->get<T>());
}

std::string quoted_or_none(const std::optional<std::string>& v) { return v ? nlohmann::json(*v).dump() : "None"; }

}  // namespace

std::string_view debug_name(AsFormat f) {
    switch (f) {
    case AsFormat::Plain: return "Plain";
    case AsFormat::Markdown: return "Markdown";
    case AsFormat::Code: return "Code";
    case AsFormat::Table: return "Table";
    }
    // Reached only for a value outside the enumerators; the function must still return something.
    return "Plain";
}

utils::Result<IncludeArgs> IncludeArgs::try_from(nlohmann::json args) {
    using vt = nlohmann::json::value_t;
    IncludeArgs out;
    // This check has to come first: find() on a JSON value that is not an object returns end(),
    // and the error would then speak of a missing field.
    if (!args.is_object()) return utils::fail(wrong_type(args, "struct IncludeArgs"));
    auto file = args.find("file");
    if (file == args.end()) return utils::fail(invalid("missing field `file`"));
    if (!file->is_string()) return utils::fail(wrong_type(*file, "a string"));
    out.file = file->get<std::string>();

    // An absent key keeps the default, Plain. Unlike the optional fields below, an explicit null
    // is an error here, because it is not a string.
    if (auto as = args.find("as"); as != args.end()) {
        if (!as->is_string()) return utils::fail(wrong_type(*as, "a string"));
        const auto& s = as->get_ref<const std::string&>();
        if (s == "plain") out.as_format = AsFormat::Plain;
        else if (s == "markdown" || s == "md") out.as_format = AsFormat::Markdown;
        else if (s == "code") out.as_format = AsFormat::Code;
        else if (s == "table") out.as_format = AsFormat::Table;
        else
            return utils::fail(
                invalid("unknown variant `" + s + "`, expected one of `plain`, `markdown`, `code`, `table`"));
    }
    // Two layers are tested apart: the outer result says whether reading failed, the inner
    // optional whether the key was given.
    auto lang = optional_field<std::string>(args, "code_lang", vt::string, "a string");
    if (!lang) return utils::fail(std::move(lang.error()));
    out.lang = std::move(*lang);
    auto header = optional_field<bool>(args, "table_header", vt::boolean, "a boolean");
    if (!header) return utils::fail(std::move(header.error()));
    // Copies the inner optional, so a missing key stays distinct from an explicit false.
    out.header = *header;
    auto merge = optional_field<std::string>(args, "table_merge", vt::string, "a string");
    if (!merge) return utils::fail(std::move(merge.error()));
    out.merge_cell = std::move(*merge);
    auto delim = optional_field<std::string>(args, "csv_delimiter", vt::string, "a string");
    if (!delim) return utils::fail(std::move(delim.error()));
    out.csv_delimiter = std::move(*delim);
    return out;
}

char IncludeArgs::get_csv_delimiter() const {
    // Only one byte is used: a value of ";|" gives ';'.
    return csv_delimiter && !csv_delimiter->empty() ? csv_delimiter->front() : ',';
}

// Strings are written through JSON, so quotes and line breaks inside them come out escaped and the
// text stays on one line.
std::string IncludeArgs::debug() const {
    return "IncludeArgs { file: " + nlohmann::json(file).dump() + ", as_format: " + std::string(debug_name(as_format)) +
           ", lang: " + (lang ? "Some(" + nlohmann::json(*lang).dump() + ")" : "None") +
           ", header: " + (header ? std::string("Some(") + (*header ? "true" : "false") + ")" : "None") +
           ", merge_cell: " + (merge_cell ? "Some(" + quoted_or_none(merge_cell) + ")" : "None") +
           ", csv_delimiter: " + (csv_delimiter ? "Some(" + quoted_or_none(csv_delimiter) + ")" : "None") + " }";
}

utils::Result<TocArgs> TocArgs::try_from(const nlohmann::json& args) {
    TocArgs out;
    // Arguments that are not an object also end up here as "no level", since find() then returns
    // end().
    auto it = args.find("level");
    if (it == args.end() || it->is_null()) return out;
    // Tested before the signed case because is_number_integer() is true for unsigned values too,
    // and one above the int64_t range would not survive being read as signed.
    if (it->is_number_unsigned()) {
        out.level = it->get<std::uint64_t>();
    } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        // The macro parser stores integers as int64_t, so level=2 from a macro call takes this
        // branch.
        out.level = std::uint64_t(it->get<std::int64_t>());
    } else if (it->is_number_integer()) {
        // A level of -1 has the right kind but a bad value, so it gives "invalid value: integer
        // `-1`, expected u64"; 2.5 gives "invalid type" below.
        return utils::fail(invalid("invalid value: " + describe(*it) + ", expected u64"));
    } else {
        return utils::fail(wrong_type(*it, "u64"));
    }
    return out;
}

}  // namespace sorvik_markdown::macros
