/*
 * Produces the text that templates insert for published theme files: tags for an entry point, an
 * image URL or the bare prefix. The first two look their file up in a manifest of the shared
 * context, and a failed lookup is an error, not empty text. Tags are also remembered per thread
 * and returned as shared values, so a repeated call builds no HTML.
 */
#include "tpls/src/functions/asset_functions.hpp"

#include "tpls/src/setup.hpp"

namespace tpls {

namespace {

std::optional<std::string> string_arg(const temra::Args& args, std::string_view name) {
    const temra::Json* value = args.get(name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The view points into the argument's own string and is valid only while the arguments live. It
// spares the tag lookup a copy on every call.
std::optional<std::string_view> string_view_arg(const temra::Args& args, std::string_view name) {
    const temra::Json* value = args.get(name);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string_view(value->get_ref<const std::string&>());
}

// A leading slash counts too, so "/app.js" is left as it stands while "js/app.js" gets the prefix.
bool is_absolute_url(std::string_view url) {
    return url.starts_with("/") || url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

std::string cdn_prefix(const std::optional<std::string>& cdn) {
    if (cdn && !cdn->empty()) return *cdn;
    if (auto settings = setup::SetupConf::shared()) return settings->cdn_prefix;
    return {};
}

std::string Assets::to_html(AssetType type, const std::optional<std::string>& cdn) const {
    std::string prefix = cdn_prefix(cdn);
    auto found = assets.find(type);
    // An entry point with no files of this type gives empty text, not an error.
    if (found == assets.end()) return {};
    std::string out;
    // A rough size per tag to save reallocations; longer tags still fit, as the string grows.
    out.reserve(found->second.size() * 200);
    for (const std::string& url : found->second) {
        const bool absolute = is_absolute_url(url);
        if (type == AssetType::CSS) {
            out += "<link rel=\"stylesheet\" href=\"";
        } else {
            out += "<script async src=\"";
        }
        // Nothing is put between the two parts, so the prefix must bring its own slash: "/static/"
        // and "app.js" give "/static/app.js".
        if (!absolute) out += prefix;
        out += url;
        out += type == AssetType::CSS ? "\"></link>" : "\"></script>";
    }
    return out;
}

temra::Result<temra::Json> FuncAssets::call(const temra::Args& args) const {
    auto shared = call_shared(args);
    if (!shared) return std::unexpected(std::move(shared.error()));
    // The first star opens the result and the second the shared pointer; the caller gets its own
    // copy of the JSON.
    return **shared;
}

temra::Result<temra::SharedJson> FuncAssets::call_shared(const temra::Args& args) const {
    // Tags made from the same manifest (held, so a replaced one is never taken for its
    // successor), type, section and prefix are the same text.
    struct Made {
        std::shared_ptr<const SharedContext> context;
        // Owned strings, because the views taken from the arguments do not outlive the call.
        std::string type, section, prefix;
        temra::SharedJson html;
    };
    constexpr size_t kKept = 8;
    // One list per thread needs no lock. All FuncAssets objects on the thread share it, which is
    // why the context is part of the comparison.
    thread_local std::vector<Made> made;
    const auto type = string_view_arg(args, "type");
    const auto section = string_view_arg(args, "section");
    if (type && section) {
        // Compared after the fallback to the settings, so a changed settings prefix no longer
        // matches older tags.
        const std::string prefix = cdn_prefix(string_arg(args, "cdn"));
        for (const Made& m : made)
            if (m.context == context_ && m.type == *type && m.section == *section && m.prefix == prefix) return m.html;
    }

    // These checks can follow the lookup because only successful results are stored.
    if (!type) return std::unexpected(temra::Error::msg("invalid parameter: type"));
    if (!section) return std::unexpected(temra::Error::msg("invalid parameter: section"));
    auto cdn = string_arg(args, "cdn");
    const Assets* entry = nullptr;
    // A context without a manifest ends in the same error as an unknown section.
    if (context_->assets_manifest) {
        auto found = context_->assets_manifest->entrypoints.find(std::string(*section));
        if (found != context_->assets_manifest->entrypoints.end()) entry = &found->second;
    }
    if (!entry) return std::unexpected(temra::Error::msg("not found assets: " + std::string(*section)));
    // Checked after the section, so a call with both wrong reports the section.
    auto asset_type = asset_type_from(*type);
    if (!asset_type) return std::unexpected(temra::Error::msg("Matching variant not found"));

    auto html = std::make_shared<const temra::Json>(entry->to_html(*asset_type, cdn));
    // Drops the tags made first, not those used least recently, since a hit does not move its
    // entry. The ninth result pushes out the first.
    if (made.size() >= kKept) made.erase(made.begin());
    made.push_back(Made{context_, std::string(*type), std::string(*section), cdn_prefix(cdn), html});
    return html;
}

temra::Result<temra::Json> FuncImgSrc::call(const temra::Args& args) const {
    auto cdn = string_arg(args, "cdn");
    auto file = string_arg(args, "file");
    if (!file) return std::unexpected(temra::Error::msg("invalid parameter: file"));
    std::optional<std::string> published;
    // With no image manifest the value stays empty and the call fails just as for an unknown file.
    if (context_->image_manifest) published = context_->image_manifest->get(*file);
    if (!published) return std::unexpected(temra::Error::msg("not found img asset: " + *file));
    return temra::Json(cdn_prefix(cdn) + *published);
}

// Has no required argument and no failing path: a missing "cdn" falls back to the settings.
temra::Result<temra::Json> FuncAssetsPrefix::call(const temra::Args& args) const {
    return temra::Json(cdn_prefix(string_arg(args, "cdn")));
}

}  // namespace tpls
