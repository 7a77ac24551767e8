/*
 * Equips a template set with the service functions and filters and returns it. The manifests are
 * loaded into the context first, while it is still modifiable; it is then frozen behind one shared
 * const pointer, which the functions that take a context hold together. The names given here are
 * the ones templates call.
 */
#include "tpls/src/register_fn.hpp"

#include <memory>

#include "tpls/src/functions/asset_functions.hpp"
#include "tpls/src/functions/data_source.hpp"
#include "tpls/src/functions/json_filter.hpp"
#include "tpls/src/functions/markdown_filter.hpp"
#include "tpls/src/functions/script.hpp"
#include "tpls/src/functions/tavlon.hpp"
#include "tpls/src/functions/translate.hpp"

namespace tpls {

utils::Result<temra::Temra> register_fn(temra::Temra set, SharedContext context, const embed::Embed* assets) {
    if (assets) {
        // Returning here drops the set taken by value, so a caller never gets one that is only
        // partly registered.
        if (auto updated = context.update_assets(*assets); !updated) return std::unexpected(std::move(updated.error()));
    }
    // From here on the context is read-only; changes to it belong above this line.
    auto shared = std::make_shared<const SharedContext>(std::move(context));
    set.register_function("assets", std::make_shared<const FuncAssets>(shared));
    set.register_function("assets_prefix", std::make_shared<const FuncAssetsPrefix>());
    set.register_function("imgsrc", std::make_shared<const FuncImgSrc>(shared));
    set.register_function("t", std::make_shared<const FuncTranslate>());
    set.register_function("ds", std::make_shared<const FuncDataSource>(shared));
    set.register_function("script", std::make_shared<const FuncScript>());
    set.register_function("tavlon_items", std::make_shared<const FuncTavlonItems>(shared));
    set.register_function("tavlon_item", std::make_shared<const FuncTavlonItem>(shared));
    // One Markdown object serves both of its names.
    auto markdown = std::make_shared<const FuncMarkdownHtml>();
    set.register_filter("md_html", markdown);
    set.register_filter("markdown_html", markdown);
    set.register_filter("json", std::make_shared<const FuncJson>());
    return set;
}

}  // namespace tpls
