#pragma once
// URLs as the WHATWG URL Standard parses and serialises them, for the schemes this
// program meets: the special schemes (http, https, ws, wss, ftp, file) with their
// hosts, and every other scheme with a path (including the program's private
// "sorvik:" scheme for post links) or an opaque path ("mailto:x", "data:...").
//
// Parsing removes tabs and newlines, trims C0 controls and spaces, resolves "." and
// ".." segments (also written as "%2e"), percent-encodes with the standard's sets and
// resolves a relative input against a base. Left out: the state-override setters and
// the Windows drive-letter rules of "file:" URLs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/src/error.hpp"

namespace utils::url {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct Url {
    std::string scheme;    // lower case, without ":"
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    std::optional<std::string> host;  // serialised: domain, IPv4, "[IPv6]" or opaque host
    std::optional<std::uint16_t> port;  // none for the scheme's default port
    bool opaque_path = false;          // then `path` has exactly one element
    std::vector<std::string> path;     // percent-encoded segments
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    bool is_special() const;
    // The serialised path: "/a/b", the opaque path, or "" for none.
    std::string path_text() const;
    // The whole URL ("href"), with or without its fragment.
    std::string serialize(bool exclude_fragment = false) const;

    // The query read as application/x-www-form-urlencoded pairs (empty without a query).
    QueryPairs query_pairs() const;
    // Appends pairs to the query, serialised as application/x-www-form-urlencoded; a
    // URL without a query gets one.
    void append_query_pairs(const QueryPairs& pairs);
};

// Parses `input`, resolving it against `base` when given. Failures carry the
// standard's short names: "relative URL without a base", "invalid IPv6 address",
// "invalid IPv4 address", "invalid domain character", "invalid port number",
// "empty host", "invalid international domain name".
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// application/x-www-form-urlencoded: "+" and "%XX" decoded (invalid UTF-8 replaced by
// U+FFFD), empty pieces skipped, a piece without "=" has an empty value.
QueryPairs parse_form(std::string_view text);
// Letters, digits and "*-._" as they are, space as "+", every other byte "%XX".
std::string form_encode(std::string_view text);

}  // namespace utils::url
