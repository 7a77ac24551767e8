#pragma once
// The URL path of a post: the URL pattern of its content directory (or
// "{{slug}}.html") filled with its slug and its date in the configured time zone, under
// the site's base prefix, normalised as a URL of the private scheme "sorvik:". With a
// note link the post path and the link's query join the query and the link's fragment
// becomes a slug.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/url/url.hpp"

namespace extend {

// Never fails: problems are logged at ERROR and give nothing.
std::optional<std::string> md_url(std::string_view path, std::string_view slug, std::int64_t date,
                                  const utils::url::Url* link);

}  // namespace extend
