#pragma once
// One answer: the status, the address reached after redirects, the final response's
// headers in arrival order and the body (raw bytes, unless it was streamed to a file).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace utils::http {

struct Response {
    long status = 0;
    std::string final_url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::uint64_t body_size = 0;
    std::chrono::microseconds elapsed{0};

    // The first header of that name, compared without regard to ASCII case.
    std::optional<std::string_view> header(std::string_view name) const;
    // The Content-Type header, or "" when there is none.
    std::string_view content_type() const;
    // The charset parameter of the Content-Type (unquoted), when one is named.
    std::optional<std::string> charset() const;
    // The body decoded by its declared charset (UTF-8 when none is declared or the name
    // is unknown), every invalid sequence replaced by U+FFFD.
    std::string text() const;
    // The same text, the body moved out instead of copied when it is valid UTF-8 and
    // decoded as UTF-8 already; the body is left empty.
    std::string take_text();
};

}  // namespace utils::http
