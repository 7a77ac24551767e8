// application/x-www-form-urlencoded pairs, as URL queries and HTML forms write them.
#include "base/src/url/url.hpp"
#include "base/src/urlencode.hpp"
#include "base/src/utf8.hpp"

namespace utils::url {

// Splits before it decodes, so an escaped "%26" cannot act as a separator: "a=1&&b=%26" gives
// ("a", "1") and ("b", "&").
QueryPairs parse_form(std::string_view text) {
    QueryPairs pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string_view::npos) amp = text.size();
        std::string_view piece = text.substr(start, amp - start);
        if (!piece.empty()) {
            size_t eq = piece.find('=');
            std::string_view name = piece.substr(0, eq);
            // With no "=" the name takes the whole piece. Only the first "=" splits, so "a=b=c"
            // has the value "b=c".
            std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
            pairs.emplace_back(utf8_lossy(urlencode::percent_decode_bytes(name, true)),
                               utf8_lossy(urlencode::percent_decode_bytes(value, true)));
        }
        start = amp + 1;
    }
    return pairs;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: C3 A9 gives
// "%C3%A9".
std::string form_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                    c == '-' || c == '.' || c == '_';
        if (keep) {
            out.push_back(char(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

QueryPairs Url::query_pairs() const { return query ? parse_form(*query) : QueryPairs{}; }

void Url::append_query_pairs(const QueryPairs& pairs) {
    if (pairs.empty()) return;
    // A missing query is created only now, after the empty-pairs return, so that adding nothing
    // leaves no bare "?" on the URL. A present but empty query gets no leading "&".
    std::string& q = query ? *query : query.emplace();
    for (const auto& [name, value] : pairs) {
        if (!q.empty()) q += '&';
        q += form_encode(name);
        q += '=';
        q += form_encode(value);
    }
}

}  // namespace utils::url
