#pragma once
// The last step of every template load: reads the manifests into the set's shared
// context and registers the template services' functions and filters on the set.
//
// Registered here, in this order: the functions `assets`, `assets_prefix`, `imgsrc`,
// `t` and the filters `md_html`, `markdown_html`, `json` (all answer is_safe true, so
// their HTML and text is not escaped again). The data-source, script and note-service
// functions register here too once they exist.
#include "base/src/embed.hpp"
#include "base/src/error.hpp"
#include "template-engine/src/temra.hpp"
#include "tpls/src/shared_context.hpp"

namespace tpls {

// With an asset source, "img-manifest.json" then "assets-manifest.json" are read from
// it; a manifest error is returned and nothing is registered. Without one both
// manifests stay absent.
utils::Result<temra::Temra> register_fn(temra::Temra set, SharedContext context, const embed::Embed* assets);

}  // namespace tpls
