/*
 * Builds the release request and takes the archive's address and file name out of the answer. URLs
 * are split by libcurl's URL parser rather than by hand, so host and path are judged as curl reads
 * them. The address rule sits in scheme_allowed, which both archive_file_name and
 * package_address_allowed go through. Strings and handles from libcurl are held in owners that
 * release them with the matching curl call.
 */
#include "sorvik-publish/src/theme/release_api.hpp"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

namespace theme {

namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextFree {
    void operator()(char* p) const { curl_free(p); }
};
using Text = std::unique_ptr<char, TextFree>;

Text url_part(CURLU* url, CURLUPart part) {
    char* out = nullptr;
    if (curl_url_get(url, part, &out, 0) != CURLUE_OK) return nullptr;
    return Text(out);
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    return host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

using Url = std::unique_ptr<CURLU, UrlFree>;

utils::Result<Url> parse_url(const std::string& address) {
    Url url(curl_url());
    // The flag lets the parser accept schemes this libcurl cannot transfer, so such an address is
    // refused by scheme_allowed with the message about https instead of a parse error.
    CURLUcode rc = url ? curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME)
                       : CURLUE_OUT_OF_MEMORY;
    if (rc != CURLUE_OK) return utils::fail(curl_url_strerror(rc));
    return url;
}

bool scheme_allowed(CURLU* url) {
    Text scheme = url_part(url, CURLUPART_SCHEME);
    Text host = url_part(url, CURLUPART_HOST);
    std::string_view s = scheme ? scheme.get() : "";
    return s == "https" || (s == "http" && host && is_loopback_host(host.get()));
}

}  // namespace

std::string theme_api_host() {
    const char* v = std::getenv(kThemeApiVariable);
    if (v && *v) return v;
    return kDefaultThemeApi;
}

bool theme_name_supported(std::string_view theme) {
    return !theme.empty() && theme != "." && theme != ".." && theme.find('/') == std::string_view::npos;
}

std::string release_request_address(std::string_view host, std::string_view theme) {
    // Everything but letters, digits and "-._~" is escaped, so the name stays one segment.
    Text encoded(curl_easy_escape(nullptr, theme.data(), int(theme.size())));
    return std::string(host) + "/repos/sorvik/theme-" + (encoded ? encoded.get() : "") + "/releases/latest";
}

utils::Result<std::string> download_address(const std::string& body) {
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        return utils::fail(utils::Error(e.what()).context("deserialize theme api response failed: " + body));
    }
    const nlohmann::json* url = nullptr;
    // Each level is tested before it is indexed, because a wrong type would throw here, outside
    // the try block. `url` points into `answer`, which lives until the string is copied out.
    if (answer.is_object() && answer.contains("assets")) {
        const auto& assets = answer["assets"];
        if (assets.is_array() && !assets.empty() && assets[0].is_object() && assets[0].contains("browser_download_url"))
            url = &assets[0]["browser_download_url"];
    }
    if (!url || !url->is_string()) return utils::fail("not found theme assets: " + body);
    return url->get<std::string>();
}

utils::Result<std::string> archive_file_name(const std::string& address) {
    auto url = parse_url(address);
    if (!url) return utils::fail(std::move(url.error()).context("parse theme package filed: " + address));
    if (!scheme_allowed(url->get())) return utils::fail("theme package address is not https: " + address);

    Text path = url_part(url->get(), CURLUPART_PATH);
    std::string_view p = path ? path.get() : "";
    // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole text is the name.
    // "/a/b/x.zip" gives "x.zip"; "/a/b/" gives an empty name and fails. The path part holds no
    // query and is not percent-decoded, so "%2F" in a name stays as three characters.
    std::string_view name = p.substr(p.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") return utils::fail("match file name failed: " + address);
    return std::string(name);
}

bool package_address_allowed(const std::string& address) {
    auto url = parse_url(address);
    return url && scheme_allowed(url->get());
}

bool is_https(std::string_view address) {
    // Six characters are the length of "https:", so a shorter address cannot match.
    if (address.size() < 6) return false;
    std::string scheme(address.substr(0, 6));
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https:";
}

}  // namespace theme
