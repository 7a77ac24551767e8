#pragma once
// The state that the stateful template functions of one template set share: the
// templates directory and the two manifests. Filled once while the set is loaded, then
// shared read-only by every render thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/embed.hpp"
#include "base/src/error.hpp"
#include "tpls/src/assets/manifest.hpp"

namespace tpls {

struct SharedContext {
    // The canonical templates directory, without a trailing "/".
    std::string root_dir;
    std::optional<ImageManifest> image_manifest;
    std::optional<AssetsManifest> assets_manifest;

    // Reads "img-manifest.json", then "assets-manifest.json" from the source. An image
    // manifest error stops before the assets manifest is read.
    utils::Result<void> update_assets(const embed::Embed& source);

    // The text of the first candidate (leading "/" removed, joined to root_dir) that
    // reads as UTF-8; else "not found target file: [\"a\", \"b\"]".
    utils::Result<std::string> read_text(const std::vector<std::string>& candidates) const;
    // As read_text, but a candidate whose canonical path lies outside the canonical
    // `folder` below root_dir ("../", absolute paths, links that lead out) is skipped.
    utils::Result<std::string> read_text_within(const std::vector<std::string>& candidates,
                                                std::string_view folder) const;
};

}  // namespace tpls
