/*
 * Builds HTML answers and temporary redirects as plain Response values.
 */
#include "tpls/src/response/response.hpp"

#include <algorithm>

#include "base/src/log.hpp"

namespace tpls {

Response html_response(std::string body, int status) {
    return Response{status, "text/html; charset=utf-8", {}, std::move(body)};
}

Response RespRedirect::into_response() && {
    bool header_safe = std::none_of(url_.begin(), url_.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test below
        // 0x20; the cast lets them through.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (!header_safe) {
        LOG_ERROR("tpls::response", "redirect target is not a valid header value");
        return Response{500, "text/plain; charset=utf-8", {}, "invalid redirect target"};
    }
    return Response{307, std::nullopt, {{"Location", std::move(url_)}}, {}};
}

}  // namespace tpls
