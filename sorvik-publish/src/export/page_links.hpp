#pragma once
// The link pass over one exported page: every `a` element's href is resolved against
// the page's URL, followed links are queued and lose their query, "__" links become
// anchors on their page, and other links stay as written.
#include <string>

#include "base/src/html/dom.hpp"
#include "base/src/url/url.hpp"
#include "sorvik-publish/src/export/url_queue.hpp"

namespace export_ {

// The anchor name of a decoded fragment: ASCII letters and digits in lower case, runs of
// anything else as one "-", none at either end ("第一节" gives "di-yi-jie").
std::string anchor_name(std::string_view fragment);

// Rewrites the hrefs of `doc`, a page fetched from `page` (its final URL after redirects).
// Fails with "parse url failed" or "make absolute url failed" over the parser's error.
utils::Result<void> rewrite_links(utils::html::Document& doc, const utils::url::Url& page, UrlQueue& queue);

}  // namespace export_
