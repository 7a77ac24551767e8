#pragma once
// One page of the export: fetched from the inner server, a failed status recorded, its
// links queued and rewritten (HTML only), and the page stored under the distribution
// directory.
#include <filesystem>
#include <string>

#include "base/src/error.hpp"
#include "base/src/http_client/client.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"
#include "sorvik-publish/src/export/url_queue.hpp"

namespace export_ {

// The client options of page requests: no redirects of its own (the page follows them
// within the origin), a total time-out per request, no body cap.
utils::http::ClientOptions page_client_options();

// The file of a page path ("/docs/" -> docs/index.html) below `dist_dir`; fails when
// the path would leave it.
utils::Result<std::filesystem::path> page_file(const std::string& dist_dir, const utils::url::Url& page);

// What the inner server answered for one page URL, redirects within the origin followed.
struct Fetched {
    utils::http::Response response;
    utils::url::Url final_url;
    bool left_origin = false;  // a redirect pointed away from the inner server
};

struct FetchedPage {
    std::string url;  // as queued
    utils::url::Url page;
    Fetched fetched;
};

// The request half of a page: reads nothing of `queue` but its origin, so it may run on
// another thread while the crawl stores the page before.
utils::Result<FetchedPage> fetch_page(const std::string& url, const UrlQueue& queue, utils::http::Client& client);

// The storing half: a failed status recorded, links queued and rewritten, the file
// written.
utils::Result<void> store_page(FetchedPage fetched, UrlQueue& queue, const config::ServeArgs& args);

// Both halves in turn. `client` is the crawl's one keep-alive client to the inner server.
utils::Result<void> download_page(const std::string& url, UrlQueue& queue, const config::ServeArgs& args,
                                  utils::http::Client& client);

}  // namespace export_
