#pragma once
// The last step of every template load: reads the manifests into the set's shared
// context and registers the template services' functions and filters on the set.
//
// Registered here: `assets`, `assets_prefix`, `imgsrc` (all answer is_safe true, so
// their HTML and URL text is not escaped again). The translation, data-source, script,
// note-service, Markdown and JSON functions register here too once they exist.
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
