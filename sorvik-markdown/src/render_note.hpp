#pragma once
// The whole render with the headings it collected (for tools that show the table of
// contents); markdown_to_html returns its HTML.
#include <string>
#include <string_view>
#include <vector>

#include "sorvik-markdown/src/headings/headings.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown {

struct RenderedNote {
    std::string html;
    std::vector<HeadingMeta> headings;
};

RenderedNote render_note(std::string_view markdown, const MdRenderOptions& options);

}  // namespace sorvik_markdown
