#pragma once
// The macro handler of post renderings: "sorvik::include" pulls a file of the content
// post directory into the post as escaped text, rendered Markdown, a code block or an
// HTML table from CSV. Includes nest at most 16 deep.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "sorvik-markdown/src/macros/include_args.hpp"
#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "sorvik-publish/src/tpl_extend/table.hpp"

namespace extend {

// Installs the handler for one rendering of `current_file`.
void setup_macro_callback(sorvik_markdown::MdRenderOptions& options,
                          std::shared_ptr<const tpl_extend::ContentOptions> content_options,
                          std::string_view current_file);

// One include; problems are logged and give nothing.
std::optional<std::string> include_job(const std::filesystem::path& current_file,
                                       sorvik_markdown::macros::MacroContext context,
                                       std::shared_ptr<const tpl_extend::ContentOptions> options);

// CSV text as table cells (every record a row, fields trimmed and HTML-escaped).
utils::Result<table::Table> parse_csv(std::string_view text, const sorvik_markdown::macros::IncludeArgs& args);

}  // namespace extend
