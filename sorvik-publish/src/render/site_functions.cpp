/*
 * Collects the functions and filters the site offers to its templates. Each call starts from a new
 * default set, registers newly made objects in it and returns it by value; reload_templates then
 * lays that set over the theme's on each reload.
 */
#include "sorvik-publish/src/render/site_functions.hpp"

#include <memory>

#include "sorvik-publish/src/tpl_extend/media_functions.hpp"
#include "sorvik-publish/src/tpl_extend/media_local.hpp"
#include "sorvik-publish/src/tpl_extend/nav_functions.hpp"
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"

namespace render {

temra::Temra site_functions() {
    temra::Temra set = temra::Temra::default_();
    // The string is the name a template calls, so changing it breaks pages that use the old one.
    set.register_function("base_url", std::make_shared<const tpl_extend::FuncBaseUrl>());
    set.register_function("posts", std::make_shared<const tpl_extend::FuncPosts>());
    set.register_function("posts_tag_set", std::make_shared<const tpl_extend::FuncPostsTagSet>());
    set.register_function("post_meta", std::make_shared<const tpl_extend::FuncPostMeta>());
    set.register_function("post_detail", std::make_shared<const tpl_extend::FuncPostDetail>());
    set.register_function("post_exist", std::make_shared<const tpl_extend::FuncPostExist>());
    // A plain function is wrapped by make_function before it is registered; the Func types go in
    // directly as shared const instances.
    set.register_function("post_breadcrumb", temra::make_function(tpl_extend::post_breadcrumb));
    set.register_function("nav_indicator", std::make_shared<const tpl_extend::FuncNavIndicator>());
    set.register_function("media_local", std::make_shared<const tpl_extend::FuncMediaLocal>());
    set.register_function("media_dimension", temra::make_function(tpl_extend::image_dimension));
    set.register_function("page_query", std::make_shared<const tpl_extend::FuncPageQuery>());
    set.register_filter("date", temra::make_filter(tpl_extend::date));
    set.register_filter("thumbnail", temra::make_filter(tpl_extend::thumbnail_filter));
    return set;
}

}  // namespace render
