#pragma once
// Note links: the targets of Markdown links and "[[…]]" links while a post renders,
// resolved to the URL of the post they name (with its title), to the URL of a published
// copy of a local file, or left as written. Targets must stay inside the content post
// directory.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sorvik-markdown/src/markdown.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"

namespace extend {

// The resolution of one target `t` found in `current_file`; none leaves it as written.
std::optional<sorvik_markdown::LinkTarget> inner_link_url(std::string_view current_file, std::string_view t);

// Installs the resolver for one rendering of `current_file`.
void setup_inner_link_callback(sorvik_markdown::MdRenderOptions& options,
                               std::shared_ptr<const tpl_extend::ContentOptions> content_options,
                               std::string_view current_file);

}  // namespace extend
