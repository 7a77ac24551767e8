#pragma once
// The theme's two manifests as read: "assets-manifest.json" (entry points to script and
// style URLs, in the program's own form or as a Vite build manifest) and
// "img-manifest.json" (image source path to fingerprinted published path).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/embed.hpp"
#include "base/src/error.hpp"

namespace tpls {

// Written "js" and "css" in JSON and in template arguments.
enum class AssetType { JS, CSS };

// Exactly "js" or "css"; anything else gives nothing.
std::optional<AssetType> asset_type_from(std::string_view text);

// One entry point: the URL lists by type; either type may be missing.
struct Assets {
    std::map<AssetType, std::vector<std::string>> assets;

    // The tags of all URLs of `type`, in order; relative URLs get the CDN prefix
    // (the argument when not empty, else the registered settings' prefix). Defined with
    // the asset functions.
    std::string to_html(AssetType type, const std::optional<std::string>& cdn) const;

    bool operator==(const Assets&) const = default;
};

// One member of a Vite build manifest; other members of the file are ignored.
struct ViteAssets {
    std::string file;
    std::optional<bool> is_entry;
    std::optional<std::vector<std::string>> css;
};

using ViteManifest = std::map<std::string, ViteAssets>;

struct AssetsManifest {
    std::map<std::string, Assets> entrypoints;

    // Reads the own form, else the Vite form; the error names the Vite-form failure:
    // "invalid assets manifest format: <reason>".
    static utils::Result<AssetsManifest> try_from(std::string_view bytes);
    // Keeps the Vite members marked as entries: JS = [file], CSS = css (or empty).
    static AssetsManifest from(ViteManifest vite);

    std::string debug() const;
    bool operator==(const AssetsManifest&) const = default;
};

class ImageManifest {
public:
    // Replaces the whole map with the JSON object of strings in `bytes`, or fails with
    // "invalid img manifest format: <reason>" and keeps the map.
    utils::Result<void> init_from(std::string_view bytes);

    // The published path of an image; leading "@/" prefixes are ignored, the rest
    // must match exactly.
    std::optional<std::string> get(std::string_view path) const;

    const std::map<std::string, std::string, std::less<>>& entries() const { return map_; }
    std::string debug() const;

private:
    std::map<std::string, std::string, std::less<>> map_;
};

// Both read "<name>" through the source's `get`: a missing file is no error (the
// manifest is absent and a line is logged under "tpls::assets"), a bad one is.
utils::Result<std::optional<AssetsManifest>> assets_manifest_from_embed(const embed::Embed& source);
utils::Result<std::optional<ImageManifest>> image_manifest_from_embed(const embed::Embed& source);

}  // namespace tpls
