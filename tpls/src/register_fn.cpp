#include "tpls/src/register_fn.hpp"

#include <memory>

#include "tpls/src/functions/asset_functions.hpp"

namespace tpls {

utils::Result<temra::Temra> register_fn(temra::Temra set, SharedContext context, const embed::Embed* assets) {
    if (assets) {
        if (auto updated = context.update_assets(*assets); !updated) return std::unexpected(std::move(updated.error()));
    }
    auto shared = std::make_shared<const SharedContext>(std::move(context));
    set.register_function("assets", std::make_shared<const FuncAssets>(shared));
    set.register_function("assets_prefix", std::make_shared<const FuncAssetsPrefix>());
    set.register_function("imgsrc", std::make_shared<const FuncImgSrc>(shared));
    return set;
}

}  // namespace tpls
