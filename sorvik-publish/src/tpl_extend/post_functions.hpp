#pragma once
// The template functions through which a theme reads the posts: `posts`,
// `posts_tag_set`, `post_meta`, `post_detail` and `post_exist`. Each call takes its
// own snapshot of POSTS; `posts` shares the collection's arrays with the render, the
// others hand out independent copies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "template-engine/src/extension/function.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "template-engine/src/context.hpp"

namespace tpl_extend {

// The arguments of post_meta and post_detail.
struct FetchPostArgs {
    std::string path;  // "" stands for the post of the page being rendered
    std::optional<bool> lazy_img;
    std::optional<std::string> exclude_tags;

    std::string debug() const;
};

// The body of post_meta (without content) and post_detail (with content).
temra::Result<temra::Json> fetch_post_item(const temra::Args& args, bool with_content);
// The content_html that fetch_post_item(args, true) gives, alone; the same errors.
temra::Result<std::shared_ptr<const std::string>> fetch_post_html(const temra::Args& args);

class FuncPosts final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
    bool shares_result() const override { return true; }
    temra::Result<temra::SharedJson> call_shared(const temra::Args& args) const override;
};

class FuncPostsTagSet final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
    // The collection's tag set, built once with it.
    bool shares_result() const override { return true; }
    temra::Result<temra::SharedJson> call_shared(const temra::Args& args) const override;
};

class FuncPostMeta final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override { return fetch_post_item(args, false); }
    bool is_safe() const override { return true; }
};

class FuncPostDetail final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override { return fetch_post_item(args, true); }
    bool is_safe() const override { return true; }
};

class FuncPostExist final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpl_extend
