/*
 * Turns manifest bytes into typed maps in two stages: the text is parsed as JSON, then small
 * readers, nested like the document, fill the structs or return a reason. An assets manifest is
 * tried in the program's own form and then as a Vite manifest, and both end as the same
 * AssetsManifest. The image manifest is a flat map of strings. The two embed functions fetch the
 * bytes and keep an absent file (an empty optional) apart from a bad one (an error).
 */
#include "tpls/src/assets/manifest.hpp"

#include <expected>

#include "base/src/log.hpp"
#include "base/src/yaml/record.hpp"
#include "template-engine/src/debug_text.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/assets/json_shape.hpp"

namespace tpls {

namespace {

using Json = nlohmann::json;
namespace record = utils::yaml::from_json;

constexpr std::string_view LOG_TARGET = "tpls::assets";

// The "assets" member: URL lists keyed by "js" or "css".
utils::Result<std::map<AssetType, std::vector<std::string>>> read_asset_lists(const Json& value) {
    // items() also walks arrays, with the indexes as keys: without this check `[]` would pass as
    // an empty map and `[[]]` would fail as unknown variant `0`.
    if (!value.is_object()) return utils::fail(record::invalid_type(value, "a map"));
    std::map<AssetType, std::vector<std::string>> out;
    for (const auto& [key, urls] : value.items()) {
        auto type = asset_type_from(key);
        if (!type) return utils::fail(json_shape::unknown_variant(key, "`js` or `css`"));
        out[*type] = TRY(record::read_string_list(urls));
    }
    return out;
}

utils::Result<Assets> read_own_entry(const Json& value) {
    Assets entry;
    auto read = record::read_struct(value, "Assets", {record::field("assets", entry.assets, read_asset_lists)});
    if (!read) return utils::fail(std::move(read.error()));
    return entry;
}

// Each level has its own reader: {"entrypoints": {"main": {"assets": {"js": ["a.js"]}}}} gives
// entrypoints["main"].assets[JS] = ["a.js"].
utils::Result<AssetsManifest> read_own_form(const Json& root) {
    AssetsManifest manifest;
    auto read = record::read_struct(root, "AssetsManifest", {
        record::field("entrypoints", manifest.entrypoints,
                      [](const Json& v) { return record::read_map(v, read_own_entry); }),
    });
    if (!read) return utils::fail(std::move(read.error()));
    return manifest;
}

utils::Result<ViteAssets> read_vite_entry(const Json& value) {
    ViteAssets entry;
    auto read = record::read_struct(value, "ViteAssets", {
        record::field("file", entry.file, record::read_string),
        record::optional_field("isEntry", entry.is_entry, record::read_bool),
        record::optional_field("css", entry.css, record::read_string_list),
    });
    if (!read) return utils::fail(std::move(read.error()));
    return entry;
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
    // A failure here is dropped, not returned: it only means the Vite form is tried on the same
    // parsed value. A mistake in an own-form file is therefore reported with the Vite reader's
    // reason.
    if (auto own = read_own_form(*parsed.value)) return std::move(*own);
    // Members that are not entries must read as Vite members too, because from() filters them only
    // afterwards.
    auto vite = record::read_map(*parsed.value, read_vite_entry);
    if (!vite) return utils::fail("invalid assets manifest format: " + vite.error().message());
    return AssetsManifest::from(std::move(*vite));
}

AssetsManifest AssetsManifest::from(ViteManifest vite) {
    AssetsManifest manifest;
    for (auto& [key, entry] : vite) {
        // An absent isEntry compares unequal to true just as false does, so both are skipped.
        if (entry.is_entry != true) continue;
        Assets assets;
        assets.assets[AssetType::JS] = {std::move(entry.file)};
        // The CSS key is set even without a css member: {"a.ts": {"file": "a.1.js", "isEntry":
        // true}} becomes "a.ts" with JS ["a.1.js"] and an empty CSS list.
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
    auto map = record::read_map(*parsed.value, record::read_string);
    if (!map) return utils::fail("invalid img manifest format: " + map.error().message());
    // Assigned only after both checks, which is what keeps the old map on failure. The move
    // iterators move the values, while the keys, const inside a map, are copied.
    map_ = {std::make_move_iterator(map->begin()), std::make_move_iterator(map->end())};
    return {};
}

// Only the argument is stripped, in a loop: "@/@/img/a.png" looks up "img/a.png", while
// "/img/a.png" keeps its slash. The std::less<> comparator lets find() take the string_view
// without building a string.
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
    // `first` still true means nothing was written, so an empty map gives "ImageManifest {}"
    // without inner spaces.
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
    // Passed on unchanged, since init_from already put the manifest's kind in the text.
    if (auto read = manifest.init_from(*bytes); !read) return std::unexpected(std::move(read.error()));
    LOG_DEBUG(LOG_TARGET, "image manifest: {}", manifest.debug());
    return std::optional<ImageManifest>(std::move(manifest));
}

}  // namespace tpls
