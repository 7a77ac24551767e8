#pragma once
// The arguments of the two macros the program knows: "sorvik::include" (read by the post
// renderer's include handler) and "sorvik::toc" (expanded by the renderer itself).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "base/src/error.hpp"

namespace sorvik_markdown::macros {

// How the include macro renders its file: "plain", "markdown" (or "md"), "code", "table".
enum class AsFormat { Plain, Markdown, Code, Table };

// "Plain", "Markdown", "Code", "Table".
std::string_view debug_name(AsFormat f);

struct IncludeArgs {
    std::string file;                          // "file", required
    AsFormat as_format = AsFormat::Plain;      // "as"
    std::optional<std::string> lang;           // "code_lang"
    std::optional<bool> header;                // "table_header"
    std::optional<std::string> merge_cell;     // "table_merge"
    std::optional<std::string> csv_delimiter;  // "csv_delimiter"

    // Reads the six keys (others are ignored). Any failure is "invalid args" whose cause
    // names the problem: "missing field `file`", "invalid type: integer `1`, expected a
    // string", "unknown variant `Table`, expected one of `plain`, `markdown`, `code`, `table`".
    static utils::Result<IncludeArgs> try_from(nlohmann::json args);

    // The first byte of a non-empty `csv_delimiter`, else ','.
    char get_csv_delimiter() const;

    // IncludeArgs { file: "a.csv", as_format: Table, lang: None, header: Some(true), ... }
    std::string debug() const;
};

// The table-of-contents macro's arguments: "level", a non-negative integer; absent or null
// means the default depth of 3.
struct TocArgs {
    std::optional<std::uint64_t> level;

    // A negative integer, a float, a boolean or a string fails with "invalid args" and the
    // reason as its cause. Other keys are ignored.
    static utils::Result<TocArgs> try_from(const nlohmann::json& args);
};

}  // namespace sorvik_markdown::macros
