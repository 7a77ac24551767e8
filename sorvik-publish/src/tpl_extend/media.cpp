/*
 * Turns a media source, as written in a post or template, into a public URL and, for images, a
 * pixel size. Media::dist carries the flow: it splits the source like a URL, finds the file and
 * checks its root, copies it to a name made from its digest, then picks a size and answers the
 * copy, an online thumbnail URL or a local thumbnail. media_replacement wraps this for img
 * elements and turns failures into log lines. The serve arguments must be set before either runs;
 * thumbnail settings come from the current configuration.
 */
#include "sorvik-publish/src/tpl_extend/media.hpp"

#include <atomic>
#include <cmath>
#include <limits>

#include <unistd.h>

#include "base/src/file_path.hpp"
#include "base/src/log.hpp"
#include "base/src/sha256.hpp"
#include "base/src/url/url.hpp"
#include "base/src/urlencode.hpp"
#include "sorvik-publish/src/config/kept_per_thread.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/config/slots.hpp"
#include "sorvik-publish/src/tpl_extend/content_dir_cache.hpp"
#include "sorvik-publish/src/tpl_extend/media_cache.hpp"
#include "sorvik-publish/src/http/mime_by_name.hpp"
#include "sorvik-publish/src/tpl_extend/inside_root.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "template-engine/src/regex/regex.hpp"
#include "template-engine/src/temra.hpp"

namespace tpl_extend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kTarget = "sorvik_publish::tpl_extend";

// At least one side must be followed or preceded by "x": "300x200", "300x" and "x200" pass, a bare
// "300" does not. A failed match counts as no.
bool is_size_text(std::string_view text) {
    static const temra::regex::Regex re = temra::regex::Regex::must(R"(^(\d+x\d+|\d+x|x\d+)$)");
    return re.is_match(text).value_or(false);
}

// The merged site settings' "thumbnail" map, merged again only when a configuration
// was reloaded (one entry per rendering thread).
std::shared_ptr<const json> thumbnail_settings() {
    return config::kept_per_thread(config::ConfigSnapshot::load(), [](const config::ConfigSnapshot& now) {
        json cfg = config::get_cfg(now);
        // A missing "thumbnail" entry, or one that is not a map, becomes an empty map, so callers
        // look keys up without checking first.
        auto found = cfg.find("thumbnail");
        return std::make_shared<const json>(found != cfg.end() && found->is_object() ? std::move(*found)
                                                                                     : json::object());
    });
}

// A value of another type reads as if the key were absent, so callers fall back to their defaults.
std::optional<std::string> text_setting(const json& settings, const char* key) {
    auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Converting a float outside the integer's range is undefined, so the ends are handled first. The
// negated test also sends NaN to 0, which arises from an image side of 0. The fraction is cut off,
// not rounded.
std::uint32_t clamp_side(float v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(v);
}

// The base directory of a source: the content post directory for "/…" in a post, the
// post's own directory for other sources in a post, the distribution directory for
// templates. The second result is the root the file must stay inside.
utils::Result<std::pair<fs::path, fs::path>> base_dir(std::string_view decoded, const fs::path* document) {
    auto args = TRY(shared_serve_args());
    if (document) {
        auto content = content_post_dir(args);
        if (!content) return utils::fail("get media base dir failed");
        // A leading slash means the top of the content post directory, not of the file system.
        if (decoded.starts_with("/")) return std::pair{fs::path(*content), fs::path(*content)};
        if (!document->has_parent_path()) return utils::fail("get media base dir failed");
        return std::pair{document->parent_path(), fs::path(*content)};
    }
    if (args->dist_dir.empty()) return utils::fail("get media base dir failed");
    return std::pair{fs::path(args->dist_dir), fs::path(args->dist_dir)};
}

// Copies the source to the target under a temporary name and renames it, so renders
// running at the same time never see half a file.
utils::Result<void> copy_once(const fs::path& source, const fs::path& target) {
    // An existing target needs no comparison: its name comes from the content's digest, and the
    // rename below puts it there only when complete.
    if (fs::exists(target)) return {};
    if (auto ready = utils::ensure_file_path_ready(target); !ready)
        return utils::fail(std::move(ready.error()).context("prepare copy file failed"));
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep temporary names apart between processes and threads. The file
    // lies in the target's own directory because a rename cannot cross file systems.
    fs::path temp = target.parent_path() /
                    (".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     target.filename().string());
    std::error_code ec;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, target, ec);
    if (ec) {
        // A separate code for the cleanup keeps `ec` for the message below.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return utils::fail(fmt::format("copy media file failed: Os {{ code: {}, message: \"{}\" }}", ec.value(),
                                       ec.message()));
    }
    return {};
}

// The source's fragment and its query pairs other than the size text, put on `url`.
utils::Result<std::string> carry_query(std::string_view url, const utils::url::Url& source,
                                       std::string_view size_text) {
    // A URL without a scheme gets "sorvik:" for the parser; those 7 characters are cut off again
    // at the end.
    bool path_form = url.starts_with("/");
    auto parsed = utils::url::parse(path_form ? "sorvik:" + std::string(url) : std::string(url));
    if (!parsed) return utils::fail("parse thumbnail url failed");
    parsed->fragment = source.fragment;
    utils::url::QueryPairs kept;
    // The size is already part of the thumbnail's name, so its pair is dropped: from
    // "photo.jpg?300x200&v=2#top" only "v=2" and "top" are carried over.
    for (auto& pair : source.query_pairs())
        if (pair.first != size_text) kept.push_back(std::move(pair));
    parsed->append_query_pairs(kept);
    std::string out = parsed->serialize();
    return path_form ? out.substr(7) : out;
}

}  // namespace

// Without an "x" the whole text is the width: "300" gives (300, none). Text after a second "x" is
// ignored. A side that is empty, not all digits or above the 32-bit maximum becomes none, which is
// not an error here.
SizeRequest wxh_parse(std::string_view text) {
    SizeRequest out;
    auto part = [](std::string_view p) -> std::optional<std::uint32_t> {
        // At most 10 digits reach the conversion, so it cannot overflow 64 bits.
        if (p.empty() || p.size() > 10 || p.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        std::uint64_t v = std::stoull(std::string(p));
        if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return std::uint32_t(v);
    };
    size_t x = text.find('x');
    out.width = part(text.substr(0, x));
    if (x != std::string_view::npos) {
        std::string_view rest = text.substr(x + 1);
        out.height = part(rest.substr(0, rest.find('x')));
    }
    return out;
}

// Each requested side is first cut to the image's own, then the smaller of the two scales decides.
// For 800x400 and the box 200x200 the scales are 0.25 and 0.5, so the width rules and the result
// is 200x100. One side alone sets the scale for the other, and no side gives the image's own size.
image::Size thumbnail_dimension(std::uint32_t width, std::uint32_t height, const SizeRequest& request) {
    std::optional<std::uint32_t> w, h;
    if (request.width) w = std::min(*request.width, width);
    if (request.height) h = std::min(*request.height, height);
    float sw = w ? float(*w) / float(width) : 0.0f;
    float sh = h ? float(*h) / float(height) : 0.0f;
    if (!w && !h) return {width, height};
    if (w && !h) return {*w, clamp_side(float(height) * sw)};
    if (!w && h) return {clamp_side(float(width) * sh), *h};
    if (sh <= sw) return {clamp_side(float(width) * sh), *h};
    return {*w, clamp_side(float(height) * sw)};
}

utils::Result<image::Size> generate_thumbnail(const fs::path& source, const fs::path& target,
                                              const SizeRequest& request) {
    auto size = image::read_size(source);
    if (!size) return utils::fail(std::move(size.error()).context("open file for thumbnail failed: " + source.string()));
    image::Size thumb = thumbnail_dimension(size->width, size->height, request);
    if (auto w = image::write_thumbnail(source, target, thumb); !w)
        return utils::fail(std::move(w.error()).context("write thumbnail failed: " + target.string()));
    return thumb;
}

utils::Result<std::string> append_thumbanil_qs(std::string_view url, std::optional<std::string_view> size_text,
                                               const json& settings) {
    // With neither a given nor a default size the text is empty and ends in the "invalid thumbnail
    // dimension" failure below.
    std::string text = size_text ? std::string(*size_text) : text_setting(settings, "default_dimension").value_or("");
    SizeRequest request = wxh_parse(text);
    std::string pattern = text_setting(settings, "online_pattern").value_or("{{w}}x{{h}}");
    temra::Context context;
    // A side that was not requested is inserted as empty text, so that the pattern can still name
    // it: "300x" under the default pattern gives "?300x".
    context.insert("w", request.width ? std::to_string(*request.width) : std::string());
    context.insert("h", request.height ? std::to_string(*request.height) : std::string());
    if (!request.width && !request.height) return utils::fail("invalid thumbnail dimension: " + text);
    auto rendered = temra::Temra::one_off(pattern, context, false);
    if (!rendered) return utils::fail(utils::Error(rendered.error().display()).context("generate thumbnail derective failed"));
    return std::string(url) + (url.find('?') != std::string_view::npos ? "&" : "?") + *rendered;
}

utils::Result<Media> Media::dist(std::string_view cdn_prefix, std::string_view source, const fs::path* document) {
    auto parsed = utils::url::parse("sorvik:" + std::string(source));
    if (!parsed) return utils::fail(std::move(parsed.error()).context("parse media src failed"));
    // Decoding follows the split, so a "%3F" still encoded at this point stays in the file name
    // and does not start the query.
    std::string decoded = urlencode::urldecode(parsed->path_text());
    auto [base, root] = TRY(base_dir(decoded, document));
    // Joining an absolute path to `base` would discard `base`, so the leading slashes have to go
    // first.
    size_t lead = decoded.find_first_not_of('/');
    fs::path file = base / (lead == std::string::npos ? std::string() : decoded.substr(lead));
    std::error_code ec;
    if (!fs::exists(file, ec)) return utils::fail("not found media file: " + file.string());
    // Only files inside the root are published.
    auto inside = document ? resolve_inside_canonical(file, root) : resolve_inside(file, root);
    if (!inside) return utils::fail("media file outside its root directory: " + file.string());
    // From here on the resolved path is used, so digest, copy and extension belong to the file
    // that was checked. For a symbolic link the extension is that of its target.
    file = *inside;

    auto args = SERVE_ARGS.load();
    if (!args) return utils::fail("get target media dir failed");
    fs::path media_dir = args->get_assets_dist_dir() / "media";
    std::string digest = TRY(cached_sha256_file(file));
    std::string ext = file.has_extension() ? file.extension().string().substr(1) : std::string();
    std::string rel_dir = digest.substr(0, 1) + "/" + digest.substr(0, 2) + "/";
    std::string rel = rel_dir + digest.substr(0, 16) + "." + ext;
    fs::path target = media_dir / rel;
    if (auto copied = copy_once(file, target); !copied) return utils::fail(std::move(copied.error()));
    std::string url = std::string(cdn_prefix) + "assets/media/" + rel;

    // The type is judged by the name's extension, not by the content. Whatever is not an image
    // ends here with its plain URL and no size.
    std::string_view mime = http::mime_from_name(target.filename().string()).value_or("application/octet-stream");
    if (!mime.starts_with("image/")) return Media{url, std::nullopt};

    // `settings` refers into this object, so the pointer must be held until the method returns.
    const auto held_settings = thumbnail_settings();
    const json& settings = *held_settings;
    std::optional<std::string> size_text;
    // The first key that looks like a size wins: "photo.jpg?v=2&300x200" picks "300x200". The
    // configured default counts only when there is none.
    for (const auto& [key, value] : parsed->query_pairs()) {
        if (is_size_text(key)) {
            size_text = key;
            break;
        }
    }
    if (!size_text) size_text = text_setting(settings, "default_dimension");
    if (!size_text) {
        LOG_DEBUG(kTarget, "media finished: {}", url);
        auto size = cached_image_size(target);
        if (!size) return utils::fail(std::move(size.error()).context("open file image failed"));
        return Media{url, *size};
    }
    LOG_DEBUG(kTarget, "match wxh {}", json(*size_text).dump());
    SizeRequest request = wxh_parse(*size_text);
    // With an online pattern no thumbnail file is written: the size is computed from the copied
    // image and the request travels in the URL. Only the key's presence is tested here; a value
    // that is not text makes append_thumbanil_qs use its default pattern.
    if (settings.contains("online_pattern")) {
        auto size = cached_image_size(target);
        if (!size) return utils::fail(std::move(size.error()).context("open file image failed"));
        image::Size thumb = thumbnail_dimension(size->width, size->height, request);
        std::string with_pattern = TRY(append_thumbanil_qs(url, *size_text, settings));
        auto online = utils::url::parse("sorvik:" + with_pattern);
        if (!online) return utils::fail("parse thumbnail url failed");
        online->fragment = parsed->fragment;
        utils::url::QueryPairs kept;
        // The rendered pattern already states the size, so the source's own size pair is left out.
        for (auto& pair : parsed->query_pairs())
            if (pair.first != *size_text) kept.push_back(std::move(pair));
        online->append_query_pairs(kept);
        std::string out = online->serialize().substr(7);
        LOG_DEBUG(kTarget, "media finished: {}", out);
        return Media{out, thumb};
    }

    std::string stem = target.stem().string();
    if (stem.empty()) return utils::fail("parse image file name filed: " + target.string());
    std::string thumb_ext = text_setting(settings, "file_extesnion").value_or(ext);
    // The size text is part of the name, so different sizes of one image lie side by side, such as
    // "<16 digits>-300x200.jpg".
    std::string thumb_name = stem + "-" + *size_text + "." + thumb_ext;
    fs::path thumb_path = target.parent_path() / thumb_name;
    std::optional<image::Size> size;
    // A thumbnail that exists is reused, since its name fixes both content and size text. `size`
    // then stays empty and is read from the file further down.
    if (!fs::exists(thumb_path, ec)) size = TRY(generate_thumbnail(target, thumb_path, request));
    std::string thumb_url = TRY(carry_query(std::string(cdn_prefix) + "assets/media/" + rel_dir + thumb_name, *parsed,
                                            *size_text));
    LOG_DEBUG(kTarget, "media finished: {}", thumb_url);
    if (!size) {
        auto read = cached_image_size(thumb_path);
        if (!read) return utils::fail(std::move(read.error()).context("open file image failed"));
        size = *read;
    }
    return Media{thumb_url, size};
}

// The drawing takes the image's final size, so it fills the same space. "<", ">" and "#" are
// percent-encoded; a bare "#" would start a fragment and cut the data off.
std::string lazy_placeholder(std::uint32_t width, std::uint32_t height) {
    return "data:image/svg+xml,%3Csvg preserveAspectRatio='none' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) +
           "' viewBox='0 0 1024 1024' xmlns='http://www.w3.org/2000/svg' %3E%3Crect fill='%23eeeeee' "
           "width='1024' height='1024' /%3E%3C/svg%3E";
}

std::optional<std::map<std::string, std::string>> media_replacement(std::string_view source,
                                                                    std::string_view cdn_prefix,
                                                                    const fs::path& document,
                                                                    const ContentOptions& options) {
    std::string decoded = urlencode::urldecode(source);
    LOG_DEBUG(kTarget, "process local image media {}", decoded);
    // The test runs on the decoded text, so an encoded scheme such as "https%3A//" is recognised
    // too. Such sources are logged and the element stays unchanged.
    if (decoded.starts_with("//") || decoded.starts_with("http://") || decoded.starts_with("https://")) {
        LOG_ERROR(kTarget, "not image link: {}", source);
        return std::nullopt;
    }
    auto media = Media::dist(cdn_prefix, decoded, &document);
    if (!media) {
        LOG_ERROR(kTarget, "process media file failed: {}", media.error().to_string());
        return std::nullopt;
    }
    std::map<std::string, std::string> attrs;
    // Without a size there is nothing to reserve space with, so even lazy images get the real URL
    // in "src".
    if (!media->size) {
        attrs["src"] = media->url;
        return attrs;
    }
    attrs["width"] = std::to_string(media->size->width) + "px";
    attrs["height"] = std::to_string(media->size->height) + "px";
    // In lazy mode the real URL stands only in "data-src", and "src" holds a placeholder of the
    // same size.
    if (options.lazy_img) {
        attrs["src"] = lazy_placeholder(media->size->width, media->size->height);
        attrs["data-src"] = media->url;
    } else {
        attrs["src"] = media->url;
    }
    return attrs;
}

}  // namespace tpl_extend
