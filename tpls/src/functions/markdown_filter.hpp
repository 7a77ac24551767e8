#pragma once
// The filter behind `md_html` and `markdown_html`: a Markdown string as HTML.
// CommonMark with strikethrough as the only extension; raw HTML passes through
// unchanged. is_safe is true: the HTML is not escaped again.
#include "template-engine/src/extension/filter.hpp"

namespace tpls {

class FuncMarkdownHtml final : public temra::Filter {
public:
    temra::Result<temra::Json> filter(const temra::Json& value, const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpls
