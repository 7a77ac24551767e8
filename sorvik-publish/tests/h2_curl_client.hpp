/*
 * Each curl_get call blocks for one request on its own libcurl handle, whose two callbacks fill
 * the reply's body and header map as bytes arrive. Status and protocol are read from the handle
 * only after the transfer succeeds, so a failed one leaves them unset while the body and headers
 * received so far stay in the reply.
 */
#pragma once
// Requests over HTTP/2 through libcurl for end-to-end tests: with prior knowledge (the
// client preface first) or by upgrading an HTTP/1.1 request ("Upgrade: h2c").
#include <curl/curl.h>

#include <cctype>
#include <string>

#include "sorvik-publish/tests/h2_test_peer.hpp"
#include "sorvik-publish/tests/http_test_client.hpp"

namespace test_h2 {

enum class Way { prior_knowledge, upgrade };

inline const char* way_name(Way w) { return w == Way::prior_knowledge ? "prior knowledge" : "upgrade"; }

struct CurlReply : test_http::Reply {
    bool http2 = false;  // the answer came over HTTP/2
};

struct CurlOptions {
    bool head = false;
    std::string cookie;  // a Cookie header when not empty
};

inline CurlReply curl_get(unsigned short port, const std::string& target, Way way, const CurlOptions& o = {}) {
    CurlReply r;
    CURL* c = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + target;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // On a plain http URL, CURL_HTTP_VERSION_2_0 sends HTTP/1.1 with an upgrade offer. A server
    // that declines still answers, and http2 then stays false.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                     way == Way::prior_knowledge ? CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE : CURL_HTTP_VERSION_2_0);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    if (o.head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (!o.cookie.empty()) curl_easy_setopt(c, CURLOPT_COOKIE, o.cookie.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    // The unary plus turns the lambda into the plain function pointer that the variadic setopt
    // needs. Returning a count other than n would make libcurl abort the transfer.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t, size_t n, void* u) {
        static_cast<std::string*>(u)->append(p, n);
        return n;
    });
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, +[](char* p, size_t, size_t n, void* u) {
        auto& headers = *static_cast<decltype(CurlReply::headers)*>(u);
        std::string line(p, n);
        if (line.starts_with("HTTP/")) headers.clear();  // a 101 before the answer
        // Status lines and the blank line at the end have no colon and are skipped. A repeated
        // name keeps its last value.
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // HTTP/2 names are lower case already, so lookups work the same for either protocol.
            for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
            headers[name] = value;
        }
        return n;
    });
    if (curl_easy_perform(c) == CURLE_OK) {
        // curl_easy_getinfo writes these two through a long pointer, so a narrower type would be
        // overrun.
        long status = 0, version = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
        r.status = unsigned(status);
        r.http2 = version == CURL_HTTP_VERSION_2_0;
    }
    curl_easy_cleanup(c);
    return r;
}

}  // namespace test_h2
