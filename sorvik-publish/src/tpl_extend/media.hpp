#pragma once
// Local media: a file that a post (or a template) names is copied once into the assets
// tree as media/D1/D2/D16.EXT (D… the first 1, 2 and 16 hex digits of the SHA-256 of
// its content) and gets a public URL under the CDN prefix; an image may carry a
// thumbnail size ("photo.jpg?300x200", "?300x", "?x200") that makes a local thumbnail
// beside the copy or, with "thumbnail.online_pattern" configured, a thumbnail URL.
//
// Files are taken only from inside their root: the content post directory for posts,
// the distribution directory for templates.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"

namespace tpl_extend {

struct Media {
    std::string url;
    std::optional<image::Size> size;  // images only

    // `document` is the post file that names `source`; none for templates.
    static utils::Result<Media> dist(std::string_view cdn_prefix, std::string_view source,
                                     const std::filesystem::path* document);
};

struct SizeRequest {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
};

// "300x200" -> (300, 200), "300x" -> (300, none), "x200" -> (none, 200).
SizeRequest wxh_parse(std::string_view text);
// The thumbnail size: never larger than the image, the aspect ratio kept, fitting the box.
image::Size thumbnail_dimension(std::uint32_t width, std::uint32_t height, const SizeRequest& request);
// Writes the thumbnail of `source` to `target`; the result is its size.
utils::Result<image::Size> generate_thumbnail(const std::filesystem::path& source, const std::filesystem::path& target,
                                              const SizeRequest& request);
// URL + "?" (or "&") + the configured online pattern rendered with w and h.
utils::Result<std::string> append_thumbanil_qs(std::string_view url, std::optional<std::string_view> size_text,
                                               const nlohmann::json& settings);

// The new attributes of one img element of a post ("src", "width", "height",
// "data-src"), or nothing to leave it as it is; failures are logged.
std::optional<std::map<std::string, std::string>> media_replacement(std::string_view source,
                                                                    std::string_view cdn_prefix,
                                                                    const std::filesystem::path& document,
                                                                    const ContentOptions& options);

// The lazy-image placeholder for a size.
std::string lazy_placeholder(std::uint32_t width, std::uint32_t height);

}  // namespace tpl_extend
