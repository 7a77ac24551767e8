#pragma once
// The navigation and query functions of the site's templates: `base_url`,
// `post_breadcrumb`, `nav_indicator`, `page_query`, and the site's `date` filter (the
// built-in one with the configured time zone as default).
#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/extension/function.hpp"
#include "template-engine/src/errors.hpp"

namespace tpl_extend {

// The base URL prefix ("" or "/prefix").
class FuncBaseUrl final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
    // The prefix's JSON text is shared, kept by each thread until the prefix is replaced.
    bool shares_result() const override { return true; }
    temra::Result<temra::SharedJson> call_shared(const temra::Args& args) const override;
};

// The directory pages above a post, outermost first, behind the configured base crumbs.
temra::Result<temra::Json> post_breadcrumb(const temra::Args& args);

// The previous and next link around the current page in a navigation post.
class FuncNavIndicator final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

// The page's query string with the call's arguments put over "__qs".
class FuncPageQuery final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

// The built-in date filter, in the configured zone unless "timezone" is given.
temra::Result<temra::Json> date(const temra::Json& value, const temra::Args& args);

}  // namespace tpl_extend
