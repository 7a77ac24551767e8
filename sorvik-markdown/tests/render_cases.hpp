#pragma once
// Tables of Markdown and the exact HTML the whole pipeline gives for them.
#include <gtest/gtest.h>

#include <vector>

#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown::testing {

struct Case {
    const char* markdown;
    const char* html;
};

inline void expect_renders(const std::vector<Case>& cases, const MdRenderOptions& options = {}) {
    for (const auto& c : cases) EXPECT_EQ(markdown_to_html(c.markdown, options), c.html) << c.markdown;
}

}  // namespace sorvik_markdown::testing
