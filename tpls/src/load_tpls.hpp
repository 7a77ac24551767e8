#pragma once
// The interface of a template loader: builds a complete, equipped template set.
#include "base/src/embed.hpp"
#include "base/src/error.hpp"
#include "template-engine/src/temra.hpp"

namespace tpls {

class LoadTpls {
public:
    virtual ~LoadTpls() = default;
    // The loaded set with the template services' registrations; the manifests are read
    // from `assets` (when null, from the loader's own source).
    virtual utils::Result<temra::Temra> load_with_assets(const embed::Embed* assets) = 0;
};

}  // namespace tpls
