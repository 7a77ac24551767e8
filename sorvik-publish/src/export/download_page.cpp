#include "sorvik-publish/src/export/download_page.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/src/file_path.hpp"
#include "base/src/html/dom.hpp"
#include "base/src/log.hpp"
#include "base/src/utf8.hpp"
#include "sorvik-publish/src/export/page_links.hpp"

namespace export_ {

namespace fs = std::filesystem;
namespace http = utils::http;

namespace {

constexpr const char* kTarget = "sorvik_publish::export";
constexpr int kMaxRedirects = 10;

// GET with redirects followed by hand, each one only while it stays on the origin.
utils::Result<Fetched> fetch_within_origin(http::Client& client, const utils::url::Url& page, const UrlQueue& queue) {
    Fetched f{{}, page, false};
    for (int hop = 0;; ++hop) {
        auto res = client.send(http::Request{.url = f.final_url.serialize(true)});
        if (!res) return utils::fail(res.error().to_error());
        f.response = std::move(*res);
        auto location = f.response.header("location");
        if (f.response.status < 300 || f.response.status > 399 || !location) return f;
        if (hop == kMaxRedirects) return utils::fail("too many redirects: " + page.serialize());
        auto next = utils::url::parse(*location, &f.final_url);
        if (!next || !queue.on_origin(*next)) {
            f.left_origin = true;
            return f;
        }
        f.final_url = std::move(*next);
    }
}

bool is_html(std::string_view content_type) {
    std::string media(content_type.substr(0, content_type.find(';')));
    while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.pop_back();
    for (auto& c : media) c = char(std::tolower(static_cast<unsigned char>(c)));
    return media == "text/html" || media == "application/xhtml+xml";
}

std::string path_text_for_message(const fs::path& p) {
    const std::string& s = p.native();
    return utils::is_valid_utf8(s) ? s : "[not utf-8 path]";
}

// Opened without truncation and cut to its new length after writing: a page written
// again (two posts on one URL) replaces its bytes without the file system flushing the
// file on close, as ext4 does for a file truncated to nothing and rewritten.
utils::Result<void> write_file(const fs::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return utils::fail(utils::Error::from_errno(errno).context("create file failed: " + path_text_for_message(file)));
    auto write_failed = [fd] {
        int code = errno;
        ::close(fd);
        return utils::fail(utils::Error::from_errno(code).context("write file failed"));
    };
    for (std::string_view rest = bytes; !rest.empty();) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return write_failed();
        rest.remove_prefix(std::size_t(n));
    }
    if (::ftruncate(fd, off_t(bytes.size())) != 0) return write_failed();
    if (::close(fd) != 0) return utils::fail(utils::Error::from_errno(errno).context("write file failed"));
    return {};
}

// The final page lies below the requested path ("/docs" answered through "/docs/"):
// the requested name is a directory of pages, not a file.
bool redirected_below(const utils::url::Url& requested, const utils::url::Url& final_url) {
    std::string from = requested.path_text();
    if (!from.ends_with('/')) from += '/';
    return final_url.path_text().starts_with(from);
}

}  // namespace

http::ClientOptions page_client_options() {
    http::ClientOptions o;
    o.max_redirects = 0;
    o.total_timeout = std::chrono::seconds(120);
    o.max_body_bytes = 0;
    return o;
}

utils::Result<fs::path> page_file(const std::string& dist_dir, const utils::url::Url& page) {
    std::string rel = page.path_text();
    size_t start = rel.find_first_not_of('/');
    rel = start == std::string::npos ? "" : rel.substr(start);
    if (rel.empty() || rel.ends_with('/')) rel += "index.html";
    // The parser has resolved "." and ".." (also as "%2e"); this holds whatever it left.
    for (const auto& part : fs::path(rel))
        if (part == "." || part == ".." || part.is_absolute())
            return utils::fail("page path leaves the distribution directory: " + page.path_text());
    return fs::path(dist_dir) / rel;
}

utils::Result<FetchedPage> fetch_page(const std::string& url, const UrlQueue& queue, http::Client& client) {
    auto page = utils::url::parse(url);
    if (!page) return utils::fail(std::move(page.error()).context("invalid url: " + url));
    Fetched f = TRY(fetch_within_origin(client, *page, queue));
    LOG_DEBUG(kTarget, "request page finished: {}", url);
    return FetchedPage{url, std::move(*page), std::move(f)};
}

utils::Result<void> store_page(FetchedPage fetched, UrlQueue& queue, const config::ServeArgs& args) {
    const std::string& url = fetched.url;
    const utils::url::Url& page = fetched.page;
    Fetched& f = fetched.fetched;
    http::Response& res = f.response;
    if (res.status < 200 || res.status > 399 || f.left_origin) {
        queue.failed.emplace_back(std::uint16_t(res.status), url);
        LOG_ERROR(kTarget, "request failed, http status code: {}, url: {}, contents: \n{}", res.status, url, res.text());
        return {};
    }

    // Only HTML is parsed and rewritten; images, styles and data keep their bytes.
    std::string html;
    bool rewrite = is_html(res.content_type());
    if (rewrite) {
        auto doc = utils::html::Document::parse(res.take_text());
        if (auto links = rewrite_links(doc, f.final_url, queue); !links) return links;
        html = doc.html();
    }
    if (redirected_below(page, f.final_url)) {
        // Fetched under its own name as well; a file here would block that directory.
        queue.try_push(f.final_url.serialize(true));
        LOG_DEBUG(kTarget, "not written, a directory of pages: {}", url);
        return {};
    }
    fs::path file = TRY(page_file(args.dist_dir, page));
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        LOG_DEBUG(kTarget, "not written, a directory of pages: {}", url);
        return {};
    }
    queue.mark_downloaded(url);
    if (auto ready = utils::ensure_file_path_ready(file); !ready) return ready;
    return write_file(file, rewrite ? std::string_view(html) : std::string_view(res.body));
}

utils::Result<void> download_page(const std::string& url, UrlQueue& queue, const config::ServeArgs& args,
                                  http::Client& client) {
    return store_page(TRY(fetch_page(url, queue, client)), queue, args);
}

}  // namespace export_
