#include "tpls/src/assets/manifest.hpp"

#include <expected>

#include "base/src/log.hpp"
#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/assets/json_shape.hpp"

namespace tpls {

namespace {

using Json = nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;

constexpr std::string_view LOG_TARGET = "tpls::assets";

Read<std::vector<std::string>> read_string_list(const Json& value) {
    if (!value.is_array()) return std::unexpected(json_shape::invalid_type(value, "a sequence"));
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_string()) return std::unexpected(json_shape::invalid_type(item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

Read<Assets> read_own_entry(const Json& value) {
    if (!value.is_object()) return std::unexpected(json_shape::invalid_type(value, "struct Assets"));
    auto found = value.find("assets");
    if (found == value.end()) return std::unexpected(json_shape::missing_field("assets"));
    if (!found->is_object()) return std::unexpected(json_shape::invalid_type(*found, "a map"));
    Assets entry;
    for (const auto& [key, urls] : found->items()) {
        auto type = asset_type_from(key);
        if (!type) return std::unexpected(json_shape::unknown_variant(key, "`js` or `css`"));
        auto list = read_string_list(urls);
        if (!list) return std::unexpected(std::move(list.error()));
        entry.assets[*type] = std::move(*list);
    }
    return entry;
}

Read<AssetsManifest> read_own_form(const Json& root) {
    if (!root.is_object()) return std::unexpected(json_shape::invalid_type(root, "struct AssetsManifest"));
    auto found = root.find("entrypoints");
    if (found == root.end()) return std::unexpected(json_shape::missing_field("entrypoints"));
    if (!found->is_object()) return std::unexpected(json_shape::invalid_type(*found, "a map"));
    AssetsManifest manifest;
    for (const auto& [name, value] : found->items()) {
        auto entry = read_own_entry(value);
        if (!entry) return std::unexpected(std::move(entry.error()));
        manifest.entrypoints.emplace(name, std::move(*entry));
    }
    return manifest;
}

Read<ViteAssets> read_vite_entry(const Json& value) {
    if (!value.is_object()) return std::unexpected(json_shape::invalid_type(value, "struct ViteAssets"));
    ViteAssets entry;
    auto file = value.find("file");
    if (file == value.end()) return std::unexpected(json_shape::missing_field("file"));
    if (!file->is_string()) return std::unexpected(json_shape::invalid_type(*file, "a string"));
    entry.file = file->get<std::string>();
    if (auto is_entry = value.find("isEntry"); is_entry != value.end() && !is_entry->is_null()) {
        if (!is_entry->is_boolean()) return std::unexpected(json_shape::invalid_type(*is_entry, "a boolean"));
        entry.is_entry = is_entry->get<bool>();
    }
    if (auto css = value.find("css"); css != value.end() && !css->is_null()) {
        auto list = read_string_list(*css);
        if (!list) return std::unexpected(std::move(list.error()));
        entry.css = std::move(*list);
    }
    return entry;
}

Read<ViteManifest> read_vite_form(const Json& root) {
    if (!root.is_object()) return std::unexpected(json_shape::invalid_type(root, "a map"));
    ViteManifest manifest;
    for (const auto& [key, value] : root.items()) {
        auto entry = read_vite_entry(value);
        if (!entry) return std::unexpected(std::move(entry.error()));
        manifest.emplace(key, std::move(*entry));
    }
    return manifest;
}

const char* type_name(AssetType type) { return type == AssetType::JS ? "JS" : "CSS"; }

}  // namespace

std::optional<AssetType> asset_type_from(std::string_view text) {
    if (text == "js") return AssetType::JS;
    if (text == "css") return AssetType::CSS;
    return std::nullopt;
}

utils::Result<AssetsManifest> AssetsManifest::try_from(std::string_view bytes) {
    auto parsed = temra::value::parse_json(bytes);
    if (!parsed) return utils::fail("invalid assets manifest format: " + parsed.error.message);
    if (auto own = read_own_form(*parsed.value)) return std::move(*own);
    auto vite = read_vite_form(*parsed.value);
    if (!vite) return utils::fail("invalid assets manifest format: " + vite.error());
    return AssetsManifest::from(std::move(*vite));
}

AssetsManifest AssetsManifest::from(ViteManifest vite) {
    AssetsManifest manifest;
    for (auto& [key, entry] : vite) {
        if (entry.is_entry != true) continue;
        Assets assets;
        assets.assets[AssetType::JS] = {std::move(entry.file)};
        assets.assets[AssetType::CSS] = entry.css ? std::move(*entry.css) : std::vector<std::string>{};
        manifest.entrypoints.emplace(key, std::move(assets));
    }
    return manifest;
}

std::string AssetsManifest::debug() const {
    std::string out = "AssetsManifest { entrypoints: {";
    bool first_entry = true;
    for (const auto& [name, entry] : entrypoints) {
        if (!first_entry) out += ", ";
        first_entry = false;
        out += temra::debug::quote(name) + ": Assets { assets: {";
        bool first_type = true;
        for (const auto& [type, urls] : entry.assets) {
            if (!first_type) out += ", ";
            first_type = false;
            out += std::string(type_name(type)) + ": " + temra::debug::quote_list(urls);
        }
        out += "} }";
    }
    out += "} }";
    return out;
}

utils::Result<void> ImageManifest::init_from(std::string_view bytes) {
    auto parsed = temra::value::parse_json(bytes);
    if (!parsed) return utils::fail("invalid img manifest format: " + parsed.error.message);
    const Json& root = *parsed.value;
    if (!root.is_object()) return utils::fail("invalid img manifest format: " + json_shape::invalid_type(root, "a map"));
    std::map<std::string, std::string, std::less<>> map;
    for (const auto& [key, value] : root.items()) {
        if (!value.is_string())
            return utils::fail("invalid img manifest format: " + json_shape::invalid_type(value, "a string"));
        map.emplace(key, value.get<std::string>());
    }
    map_ = std::move(map);
    return {};
}

std::optional<std::string> ImageManifest::get(std::string_view path) const {
    if (map_.empty()) return std::nullopt;
    while (path.starts_with("@/")) path.remove_prefix(2);
    auto found = map_.find(path);
    if (found == map_.end()) return std::nullopt;
    return found->second;
}

std::string ImageManifest::debug() const {
    std::string out = "ImageManifest {";
    bool first = true;
    for (const auto& [from, to] : map_) {
        out += first ? " " : ", ";
        first = false;
        out += temra::debug::quote(from) + ": " + temra::debug::quote(to);
    }
    out += first ? "}" : " }";
    return out;
}

utils::Result<std::optional<AssetsManifest>> assets_manifest_from_embed(const embed::Embed& source) {
    auto bytes = source.get("assets-manifest.json");
    if (!bytes) {
        LOG_WARN(LOG_TARGET, "not found assets-manifest.json");
        return std::optional<AssetsManifest>{};
    }
    auto manifest = TRY(AssetsManifest::try_from(*bytes));
    LOG_DEBUG(LOG_TARGET, "assets manifest: {}", manifest.debug());
    return std::optional<AssetsManifest>(std::move(manifest));
}

utils::Result<std::optional<ImageManifest>> image_manifest_from_embed(const embed::Embed& source) {
    auto bytes = source.get("img-manifest.json");
    if (!bytes) {
        LOG_INFO(LOG_TARGET, "not found img-manifest.json");
        return std::optional<ImageManifest>{};
    }
    ImageManifest manifest;
    if (auto read = manifest.init_from(*bytes); !read) return std::unexpected(std::move(read.error()));
    LOG_DEBUG(LOG_TARGET, "image manifest: {}", manifest.debug());
    return std::optional<ImageManifest>(std::move(manifest));
}

}  // namespace tpls
