/*
 * Turns a remote address into a file below the assets directory and answers where it is served.
 * The call normalises the URL, derives a fixed path from its digest and looks there first. On a
 * miss the body goes to a temporary file, its type is detected from that file, and a rename puts
 * it in its final place. The directory is therefore the record of what was fetched, shared by
 * threads and processes alike. SERVE_ARGS must be published before the first call, since it names
 * the directory.
 */
#include "sorvik-publish/src/tpl_extend/media_local.hpp"

#include <atomic>
#include <filesystem>
#include <map>

#include <unistd.h>

#include "base/src/http_client/client.hpp"
#include "base/src/log.hpp"
#include "base/src/sha256.hpp"
#include "base/src/url/url.hpp"
#include "sorvik-publish/src/http/sniff_type.hpp"
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "tpls/src/engine_error.hpp"

namespace tpl_extend {

namespace fs = std::filesystem;

namespace {

using temra::Json;
constexpr const char* kTarget = "sorvik_publish::tpl_extend";
constexpr std::uint64_t kBodyCap = 100ull * 1024 * 1024;

// The file extension of each type the detector knows.
std::optional<std::string> extension_of(std::string_view mime) {
    // Keys and values view string literals, so they stay valid for the whole run. A type missing
    // here gives nullopt, and the download is then stored without an extension, like one of
    // unknown type.
    static const std::map<std::string_view, std::string_view> kExt = {
        {"application/gzip", "gz"},   {"application/pdf", "pdf"},  {"application/vnd.rar", "rar"},
        {"application/wasm", "wasm"}, {"application/x-7z-compressed", "7z"}, {"application/x-bzip2", "bz2"},
        {"application/x-tar", "tar"}, {"application/x-xz", "xz"},  {"application/zip", "zip"},
        {"application/zstd", "zst"},  {"audio/midi", "mid"},       {"audio/mp4", "m4a"},
        {"audio/mpeg", "mp3"},        {"audio/ogg", "ogg"},        {"audio/x-flac", "flac"},
        {"audio/x-wav", "wav"},       {"font/otf", "otf"},         {"font/ttf", "ttf"},
        {"font/woff", "woff"},        {"font/woff2", "woff2"},     {"image/avif", "avif"},
        {"image/bmp", "bmp"},         {"image/gif", "gif"},        {"image/heic", "heic"},
        {"image/heif", "heif"},       {"image/jpeg", "jpg"},       {"image/jxl", "jxl"},
        {"image/png", "png"},         {"image/tiff", "tif"},       {"image/vnd.adobe.photoshop", "psd"},
        {"image/webp", "webp"},       {"image/x-icon", "ico"},     {"video/mp4", "mp4"},
        {"video/quicktime", "mov"},   {"video/webm", "webm"},      {"video/x-m4v", "m4v"},
        {"video/x-matroska", "mkv"},  {"video/x-msvideo", "avi"},
    };
    auto it = kExt.find(mime);
    if (it == kExt.end()) return std::nullopt;
    return std::string(it->second);
}

std::unexpected<temra::Error> fail(std::string_view message, const utils::Error& cause) {
    return std::unexpected(temra::Error::chain(message, tpls::engine_cause(cause)));
}
std::unexpected<temra::Error> fail(std::string_view message) { return std::unexpected(temra::Error::msg(message)); }

// The cached file of a base path: one with an extension, else the extensionless file
// of a resource whose type could not be detected.
std::optional<fs::path> cached(const fs::path& base) {
    // Directory order is unspecified, so the smallest matching path wins and repeated calls agree.
    // The dot in the prefix keeps a longer name that merely begins with the same characters from
    // matching. If the parent directory does not exist, the loop is skipped and the result is
    // empty.
    std::error_code ec;
    std::string prefix = base.filename().string() + ".";
    std::optional<fs::path> found;
    for (fs::directory_iterator it(base.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.starts_with(prefix) && it->is_regular_file(ec) &&
            (!found || it->path() < *found))
            found = it->path();
    }
    if (!found && fs::is_regular_file(base, ec)) found = base;
    return found;
}

// Downloads into a temporary file beside `base`; renders running at the same time
// never see half a file.
utils::Result<fs::path> download(const std::string& url, const fs::path& base) {
    // Process id and counter keep the names of parallel downloads apart. The leading dot hides a
    // partial file from the prefix search in cached(), and the shared directory lets the later
    // rename stay within one file system.
    static std::atomic<unsigned> counter{0};
    fs::path temp = base.parent_path() / ("." + base.filename().string() + ".part-" + std::to_string(::getpid()) +
                                          "-" + std::to_string(counter++));
    utils::http::ClientOptions options;
    options.total_timeout = std::chrono::seconds(30);
    options.max_redirects = 10;
    options.max_body_bytes = kBodyCap;
    auto client = utils::http::Client::create(options);
    if (!client) return utils::fail(client.error().to_error().context("create download external resource failed"));
    utils::http::Request request;
    request.url = url;
    request.body_to_file = temp;
    auto response = client->send(request);
    if (!response) {
        // A broken transfer can leave a partial file. An error while removing it is ignored, so
        // the caller still hears about the transfer itself.
        std::error_code ignored;
        fs::remove(temp, ignored);
        const char* what = response.error().before_response() ? "download external resource failed"
                                                              : "write external resource failed";
        return utils::fail(response.error().to_error().context(what));
    }
    return temp;
}

}  // namespace

temra::Result<Json> FuncMediaLocal::call(const temra::Args& args) const {
    const Json* arg = args.get("url");
    if (!arg || !arg->is_string()) return fail("required url parameter");
    auto parsed = utils::url::parse(arg->get<std::string>());
    if (!parsed) return fail("invalid media source url", parsed.error());
    // The digest is taken over the serialized form, so spellings that parse to the same URL share
    // one file.
    std::string url = parsed->serialize();
    if (parsed->scheme != "http" && parsed->scheme != "https")
        return fail("download external resource failed", utils::Error("only http and https are fetched: " + url));

    auto serve = SERVE_ARGS.load();
    if (!serve) return fail("get media dir error");
    fs::path external = serve->get_assets_dist_dir() / "external";
    std::error_code ec;
    if (!fs::exists(external, ec)) {
        fs::create_directories(external, ec);
        // Only logged here: on a miss, creating the deeper directory below fails too and ends the
        // call with an error.
        if (ec) LOG_ERROR(kTarget, "create media dir failed");
    }
    std::string digest = utils::sha256(url);
    for (char& c : digest) c = char(std::tolower(static_cast<unsigned char>(c)));
    // A digest starting with 3fa9 gives "3/3f/" followed by its first 16 characters. The two
    // levels spread the files over many directories.
    std::string rel = digest.substr(0, 1) + "/" + digest.substr(0, 2) + "/" + digest.substr(0, 16);
    fs::path base = external / rel;

    std::string suffix;
    std::optional<image::Size> size;
    // Leaves `size` empty for anything not detected as an image. An image whose dimensions cannot
    // be read fails the whole call.
    auto measure = [&](const fs::path& file) -> temra::Result<void> {
        auto mime = http::detect_mime(file);
        if (!mime) return fail("detect file mime failed", mime.error());
        if (*mime && mime->value().starts_with("image/")) {
            auto read = image::read_size(file);
            if (!read) return fail("detect image size failed", read.error());
            size = *read;
        }
        return {};
    };
    if (auto file = cached(base)) {
        if (auto r = measure(*file); !r) return std::unexpected(r.error());
        // The suffix includes its dot, as in ".png", and stays empty for the extensionless file,
        // so the URL built below names exactly the file found.
        if (file->has_extension() && *file != base) suffix = file->extension().string();
    } else {
        fs::create_directories(base.parent_path(), ec);
        if (ec) return fail("get external dir failed", utils::Error::from_code(ec));
        auto temp = download(url, base);
        // Carries over the outer message and the root cause of the download error; contexts
        // between the two are dropped.
        if (!temp) return fail(temp.error().message(), utils::Error(temp.error().root_cause()));
        auto mime = http::detect_mime(*temp);
        if (!mime) return fail("detect file mime failed", mime.error());
        std::optional<std::string> ext = *mime ? extension_of(**mime) : std::nullopt;
        fs::path target = ext ? fs::path(base.string() + "." + *ext) : base;
        // Two calls that miss on the same URL may both get here. On POSIX the rename replaces an
        // existing target in one step, so the later one wins and readers see a whole file.
        fs::rename(*temp, target, ec);
        if (ec) {
            fs::remove(*temp, ec);
            return fail("rename file failed", utils::Error::from_code(ec));
        }
        if (ext) {
            suffix = "." + *ext;
            if (auto r = measure(target); !r) return std::unexpected(r.error());
        }
    }
    auto settings = shared_serve_args();
    if (!settings) return fail("get assets dir failed", settings.error());
    // No slash is added between the prefix and "assets". With a prefix of "/" the answer starts
    // "/assets/external/".
    Json out = {{"url", (*settings)->get_cdn_prefix() + "assets/external/" + rel + suffix}};
    // Without a measured size the two members are absent rather than null, so a template can test
    // for them.
    if (size) {
        out["width"] = size->width;
        out["height"] = size->height;
    }
    return out;
}

}  // namespace tpl_extend
