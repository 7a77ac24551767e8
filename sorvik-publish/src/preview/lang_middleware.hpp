#pragma once
// The language layer of the preview server: carries the visitor's language from the
// query parameter "_lang", else from the cookie "__lang", into the request's language,
// and remembers a language chosen by query in that cookie.
#include <optional>
#include <string>
#include <string_view>

#include "base/src/error.hpp"
#include "sorvik-publish/src/http/router.hpp"

namespace preview {

// The query record the layer reads: only "_lang" (one underscore), form-decoded.
struct LangParam {
    std::optional<std::string> _lang;
};

// Reads the record from the query pairs; a "_lang" given more than once fails with
// "duplicate field `_lang`".
utils::Result<LangParam> lang_param_from_query(const http::QueryPairs& query);

// A cookie name or value percent-encoded byte by byte for a Set-Cookie header: controls,
// blanks, non-ASCII bytes and the separators '"', '#', '%', '(', ')', ',', '/', ':' to
// '@', '[' to '^', '`' and '{' to '}' become "%XX"; the result never holds CR or LF.
std::string encode_cookie_component(std::string_view text);

// The Set-Cookie value that stores `lang`: "__lang=<lang>; Max-Age=9223372036854775807".
std::string lang_cookie(std::string_view lang);

// The layer. A duplicated "_lang" is answered 400 "Failed to deserialize query string:
// duplicate field `_lang`" without calling `next`.
http::Response lang_middleware(http::Request& req, const http::Handler& next);

}  // namespace preview
