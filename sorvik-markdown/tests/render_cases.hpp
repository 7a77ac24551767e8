#pragma once
// Tables of Markdown and the exact HTML the whole pipeline gives for them.
#include <gtest/gtest.h>

#include <vector>

#include "base/tests/support/html_tree_picture.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown::testing {

struct Case {
    const char* markdown;
    const char* html;
};

// The HTML of markdown_to_dom's tree is the wrapped HTML, and its shape that of parsing it.
inline void expect_dom_alike(const std::string& markdown, const MdRenderOptions& options = {}) {
    std::string wrapped = "<html>" + markdown_to_html(markdown, options) + "</html>";
    auto dom = markdown_to_dom(markdown, options);
    EXPECT_EQ(dom.html(), wrapped) << markdown;
    EXPECT_EQ(test_html::tree_picture(dom.root()),
              test_html::tree_picture(utils::html::Document::parse(wrapped).root()))
        << markdown;
}

inline void expect_renders(const std::vector<Case>& cases, const MdRenderOptions& options = {}) {
    for (const auto& c : cases) {
        EXPECT_EQ(markdown_to_html(c.markdown, options), c.html) << c.markdown;
        // Callbacks that count their calls would see the second render.
        if (!options.link_resolver && !options.macro_handler) expect_dom_alike(c.markdown, options);
    }
}

}  // namespace sorvik_markdown::testing
