/*
 * Rebuilds an address from the parts that libcurl's URL parser finds, copying only scheme, host,
 * port and path, so user name, password and fragment drop out because they are never asked for.
 */
#include "base/src/http_client/redact.hpp"

#include <curl/curl.h>

#include <memory>

namespace utils::http {

namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

std::string redact_url(std::string_view url) {
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    std::string text(url);
    // The text goes to libcurl as a C string, so an embedded NUL would end it early and only the
    // front would be parsed.
    if (!parsed || text.find('\0') != std::string::npos ||
        curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return "<unparsable url>";
    std::string out = part(parsed.get(), CURLUPART_SCHEME) + "://" + part(parsed.get(), CURLUPART_HOST);
    if (std::string port = part(parsed.get(), CURLUPART_PORT); !port.empty()) out += ":" + port;
    out += part(parsed.get(), CURLUPART_PATH);
    if (!part(parsed.get(), CURLUPART_QUERY).empty()) out += "?…";
    return out;
}

}  // namespace utils::http
