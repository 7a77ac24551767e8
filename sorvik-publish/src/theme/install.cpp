/*
 * Fetches a theme in two requests through one client and unpacks it. The release API's JSON answer
 * gives the archive's address; that address gives the file name, and the archive is streamed under
 * this name into the theme directory, extracted there and deleted. The steps depend on each other
 * in this order, and the first error ends the install. The HTTP helpers add a context to most
 * errors, so the message tells which stage failed.
 */
#include "sorvik-publish/src/theme/install.hpp"

#include <fstream>

#include "base/src/http_client/client.hpp"
#include "base/src/log.hpp"
#include "sorvik-publish/src/theme/extract.hpp"
#include "sorvik-publish/src/theme/release_api.hpp"

namespace theme {

namespace fs = std::filesystem;
namespace http = utils::http;

namespace {

constexpr const char* kTarget = "sorvik_publish::theme";

utils::Result<void> ready_theme_dir(const fs::path& theme_dir) {
    std::error_code ec;
    auto st = fs::status(theme_dir, ec);
    // `fs::status` follows links, so a link to an existing directory counts as ready. A dangling
    // link reads as not existing and goes on to create_directories.
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) return utils::fail("theme directory is file: " + theme_dir.string());
        return {};
    }
    fs::create_directories(theme_dir, ec);
    if (ec) return utils::fail(utils::Error::from_code(ec).context("create theme directory failed"));
    return {};
}

http::ClientOptions client_options() {
    http::ClientOptions o;
    o.connect_timeout = std::chrono::seconds(10);
    o.total_timeout = std::chrono::seconds(120);
    o.max_redirects = 10;
    o.user_agent = "sorvik publish";
    // Archives of any size are streamed to disk; the time-out bounds every request.
    o.max_body_bytes = 0;
    return o;
}

http::Request get(std::string url) {
    http::Request r;
    // Read before the next statement moves `url` away. A request that starts on https asks to stay
    // on https through its redirects; one that starts on http, as with a local test server, is not
    // bound so.
    r.https_redirects_only = is_https(url);
    r.url = std::move(url);
    r.headers.emplace_back("Accept", "*/*");
    return r;
}

bool success_status(long status) { return status >= 200 && status <= 299; }

// The release answer's body, from a 2xx answer only.
utils::Result<std::string> release_answer(http::Client& client, const std::string& address) {
    auto res = client.send(get(address));
    if (!res) {
        // An error from before any answer keeps its own text; one that came while the answer was
        // being read gets the "receive" context.
        if (res.error().before_response()) return utils::fail(res.error().to_error());
        return utils::fail(res.error().to_error().context("receive theme api data failed"));
    }
    if (!success_status(res->status))
        return utils::fail("request theme api failed, server response: " + std::to_string(res->status) +
                           ", url: " + address + ", text: " + res->text());
    return res->text();
}

// Streams the archive into `file`, which is created (emptied) first.
utils::Result<void> download(http::Client& client, const std::string& address, const fs::path& file) {
    std::error_code ec;
    // `symlink_status` looks at the name itself, so a link left here is removed rather than
    // followed: the truncating open below would otherwise empty the file it points to. An archive
    // kept from a failed extraction is cleared here as well.
    if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
        fs::remove(file, ec);
        if (ec) return utils::fail(utils::Error::from_code(ec).context("remove old theme file failed"));
    }
    {
        // Opening the file ahead of the request gives a creation failure its own message and costs
        // no transfer. The stream closes at the end of this block, before the client writes to the
        // same path.
        std::ofstream created(file, std::ios::binary | std::ios::trunc);
        if (!created) return utils::fail(utils::Error::from_errno(errno).context("create target theme file failed"));
    }
    http::Request req = get(address);
    req.body_to_file = file;
    auto res = client.send(req);
    if (!res) {
        const auto& e = res.error();
        // The file kinds are tested first so that a disk problem is not reported as a network one;
        // the rest is split by whether an answer had begun.
        if (e.kind == http::HttpErrorKind::File)
            return utils::fail(e.to_error().context("write theme package failed"));
        if (e.kind == http::HttpErrorKind::FileFlush)
            return utils::fail(e.to_error().context("flush theme package failed"));
        if (e.before_response()) return utils::fail(e.to_error().context("request theme package failed"));
        return utils::fail(e.to_error().context("receive theme package partial failed"));
    }
    // An http test server on the loopback host may not hand the download elsewhere.
    if (!package_address_allowed(res->final_url))
        return utils::fail(utils::Error("theme package address is not https: " + res->final_url)
                               .context("request theme package failed"));
    // Only a 2xx answer is an archive; an error page is never unpacked.
    if (!success_status(res->status))
        return utils::fail(utils::Error("server response: " + std::to_string(res->status) + ", url: " + address)
                               .context("request theme package failed"));
    return {};
}

}  // namespace

utils::Result<void> install(const fs::path& work_dir, const std::string& theme) {
    fs::path theme_dir = work_dir / "theme";
    // The directory is made ready before the name is checked, so an unsupported name still leaves
    // an empty "theme" directory behind.
    if (auto ready = ready_theme_dir(theme_dir); !ready) return ready;
    if (!theme_name_supported(theme)) return utils::fail("not support theme");

    std::string api_address = release_request_address(theme_api_host(), theme);
    auto client = http::Client::create(client_options());
    if (!client) return utils::fail(client.error().to_error());

    std::string body = TRY(release_answer(*client, api_address));
    LOG_DEBUG(kTarget, "theme api response: {}", body);
    std::string address = TRY(download_address(body));
    LOG_INFO(kTarget, "download theme package: {}", address);
    // This also refuses an address that is neither https nor loopback http, so such an address is
    // never requested. `download` repeats the test on the final URL because redirects can lead
    // elsewhere.
    std::string file_name = TRY(archive_file_name(address));

    fs::path file = theme_dir / file_name;
    if (auto downloaded = download(*client, address, file); !downloaded) return downloaded;

    // On failure the archive stays in the theme directory; the next download of the same file name
    // replaces it.
    if (auto extracted = extract_archive(file, theme_dir); !extracted)
        return utils::fail(std::move(extracted.error()).context("decompress theme package failed"));

    std::error_code ec;
    fs::remove(file, ec);
    if (ec) return utils::fail(utils::Error::from_code(ec).context("clean theme file failed"));
    LOG_INFO(kTarget, "install theme `{}` success", theme);
    return {};
}

}  // namespace theme
