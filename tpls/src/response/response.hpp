#pragma once
// The answers of the page route as plain data. The template services know nothing of
// the HTTP layer (sorvik-publish/src/http/ depends on this component, not the other way
// round), so every answer here is a `Response` struct that the program converts into
// its HTTP response: status code, optional Content-Type, further headers, body.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tpls {

struct Response {
    int status = 200;
    // Sent as the Content-Type header when set.
    std::optional<std::string> content_type;
    // Further headers, in order (name, value).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool operator==(const Response&) const = default;
};

// A 200 page of the given text ("text/html; charset=utf-8").
Response html_response(std::string body, int status = 200);

// A ready response, passed on unchanged.
class ResponseAny {
public:
    explicit ResponseAny(Response response) : response_(std::move(response)) {}
    Response into_response() && { return std::move(response_); }
    const Response& response() const { return response_; }

private:
    Response response_;
};

// A temporary redirect: 307, Location = url, empty body, no Content-Type.
class RespRedirect {
public:
    static RespRedirect new_(std::string url) { return RespRedirect(std::move(url)); }
    explicit RespRedirect(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    // A URL holding a control character (CR, LF, NUL, ...) cannot be a header value:
    // it is answered with 500 and a plain-text body instead of a redirect.
    Response into_response() &&;

private:
    std::string url_;
};

}  // namespace tpls
