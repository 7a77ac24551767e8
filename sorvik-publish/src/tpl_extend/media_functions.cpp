/*
 * Lets templates ask for the thumbnail of an image and for an image's pixel size. Both functions
 * check their arguments, fetch the serve arguments, accept only files of the distribution
 * directory and answer a JSON object. Failures become template errors with the cause chained below
 * a message; missing serve arguments are one such failure.
 */
#include "sorvik-publish/src/tpl_extend/media_functions.hpp"

#include "base/src/log.hpp"
#include "base/src/url/url.hpp"
#include "sorvik-publish/src/tpl_extend/inside_root.hpp"
#include "sorvik-publish/src/tpl_extend/media.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "tpls/src/engine_error.hpp"

namespace tpl_extend {

namespace {

using temra::Json;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";

std::unexpected<temra::Error> fail_over(std::string_view message, const utils::Error& cause) {
    return std::unexpected(temra::Error::chain(message, tpls::engine_cause(cause)));
}

std::string args_debug(const temra::Args& args) {
    Json object = Json::object();
    for (const auto& entry : args) object[std::string(entry.name())] = entry.value();
    return object.dump();
}

}  // namespace

temra::Result<Json> thumbnail_filter(const Json& value, const temra::Args& args) {
    LOG_TRACE(kTarget, "thumbnail_filter args {}", args_debug(args));
    if (!value.is_string())
        return std::unexpected(temra::Error::msg("Filter `thumbnail` was called on an incorrect value: got `" +
                                                 value.dump() + "` but expected a String"));
    const Json* wxh = args.get("wxh");
    if (wxh && !wxh->is_string())
        return std::unexpected(temra::Error::msg("Filter `thumbnail` received an incorrect type for arg `wxh`: got `" +
                                                 wxh->dump() + "` but expected a String"));
    std::string source = value.get<std::string>();
    // The size joins the query as a key without a value, the form Media::dist looks for:
    // "photo.jpg" with "300x200" becomes "photo.jpg?300x200". It goes last and Media::dist takes
    // the first size key, so a size already in the source wins.
    if (wxh) {
        auto parsed = utils::url::parse("sorvik:" + source);
        if (!parsed)
            return fail_over("rebuild thumbnail url failed",
                             utils::Error(parsed.error()).context("parse img src failed"));
        std::string key = utils::url::form_encode(wxh->get<std::string>());
        parsed->query = parsed->query && !parsed->query->empty() ? *parsed->query + "&" + key : key;
        // Drops the 7 characters of "sorvik:", which only the parser needed.
        source = parsed->serialize().substr(7);
    }
    auto serve_args = shared_serve_args();
    if (!serve_args) return fail_over("get cdn prefix failed, maybe server args not init", serve_args.error());
    // The null document selects the distribution directory as base and root.
    auto media = Media::dist((*serve_args)->get_cdn_prefix(), source, nullptr);
    if (!media) return fail_over("generate thumbnail failed", media.error());
    // Media::dist gives no size when the file's name has no image type.
    if (!media->size) return std::unexpected(temra::Error::msg("target is not valid image file"));
    return Json{{"url", media->url}, {"width", media->size->width}, {"height", media->size->height}};
}

// The size is read from the file at each call, not taken from the cache that Media::dist uses.
temra::Result<Json> image_dimension(const temra::Args& args) {
    const Json* file = args.get("file");
    if (!file || !file->is_string()) return std::unexpected(temra::Error::msg("required file parameter"));
    std::filesystem::path path = file->get<std::string>();
    // Only images of the distribution directory are read.
    auto serve_args = shared_serve_args();
    if (!serve_args) return fail_over("reade file failed", serve_args.error());
    // The root is resolved along with the path, so dist_dir need not be canonical.
    auto inside = resolve_inside(path, (*serve_args)->dist_dir);
    if (!inside) return fail_over("reade file failed", inside.error());
    auto size = image::read_size(*inside);
    if (!size) return fail_over("reade file failed", size.error());
    return Json{{"width", size->width}, {"height", size->height}};
}

}  // namespace tpl_extend
