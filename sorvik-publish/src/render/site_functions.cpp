#include "sorvik-publish/src/render/site_functions.hpp"

#include <memory>

#include "sorvik-publish/src/tpl_extend/post_functions.hpp"

namespace render {

temra::Temra site_functions() {
    temra::Temra set = temra::Temra::default_();
    set.register_function("posts", std::make_shared<const tpl_extend::FuncPosts>());
    set.register_function("posts_tag_set", std::make_shared<const tpl_extend::FuncPostsTagSet>());
    set.register_function("post_meta", std::make_shared<const tpl_extend::FuncPostMeta>());
    set.register_function("post_detail", std::make_shared<const tpl_extend::FuncPostDetail>());
    set.register_function("post_exist", std::make_shared<const tpl_extend::FuncPostExist>());
    return set;
}

}  // namespace render
