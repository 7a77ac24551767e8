/*
 * Turns the host text of a URL into its canonical form or an error. parse_host picks the path:
 * brackets lead to parse_ipv6, a non-special scheme keeps the text as an opaque host, and the rest
 * is percent-decoded, passed through domain_to_ascii and checked for forbidden bytes. A name whose
 * last label looks numeric must then parse as IPv4, so it never comes out as a domain. The order
 * matters, since decoding and IDNA mapping can produce bytes and digits that the later checks have
 * to see.
 */
#include "base/src/url/host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/src/url/percent_sets.hpp"
#include "base/src/urlencode.hpp"
#include "base/src/utf8.hpp"

namespace utils::url {

namespace {

bool is_forbidden_host(unsigned char c) {
    switch (c) {
        case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// "%" counts here because the text is decoded by now: one left over from "%25" is refused, not
// decoded again.
bool is_forbidden_domain(unsigned char c) {
    return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fills eight 16-bit pieces from left to right. compress holds the index just after the "::" gap,
// or -1 while there is none; the pieces behind the gap are moved to the end once all are read.
Result<std::string> parse_ipv6(std::string_view in) {
    std::array<std::uint16_t, 8> pieces{};
    int index = 0;
    int compress = -1;
    size_t p = 0;
    auto bad = [] { return fail("invalid IPv6 address"); };
    if (p < in.size() && in[p] == ':') {
        // A leading colon must be half of "::". The gap takes one index for itself, since it
        // stands for at least one zero piece.
        if (p + 1 >= in.size() || in[p + 1] != ':') return bad();
        p += 2;
        compress = ++index;
    }
    while (p < in.size()) {
        if (index == 8) return bad();
        if (in[p] == ':') {
            if (compress != -1) return bad();
            ++p;
            compress = ++index;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && p < in.size() && hex_digit(in[p]) >= 0) {
            value = value * 16 + unsigned(hex_digit(in[p]));
            ++p;
            ++length;
        }
        if (p < in.size() && in[p] == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0) return bad();
            // The digits were read as hexadecimal, so step back and read them again as decimal.
            // The address needs two free pieces, hence an index of at most 6.
            p -= size_t(length);
            if (index > 6) return bad();
            int seen = 0;
            while (p < in.size()) {
                int ipv4_piece = -1;
                if (seen > 0) {
                    if (in[p] == '.' && seen < 4) {
                        ++p;
                    } else {
                        return bad();
                    }
                }
                if (p >= in.size() || in[p] < '0' || in[p] > '9') return bad();
                while (p < in.size() && in[p] >= '0' && in[p] <= '9') {
                    int digit = in[p] - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = digit;
                    } else if (ipv4_piece == 0) {
                        // A digit after a leading zero, as in "01", is refused.
                        return bad();
                    } else {
                        ipv4_piece = ipv4_piece * 10 + digit;
                    }
                    if (ipv4_piece > 255) return bad();
                    ++p;
                }
                // Two decimal parts share a piece: 1 and then 2 give 1 * 0x100 + 2 = 0x0102. The
                // index moves on after the second and the fourth part.
                pieces[size_t(index)] = std::uint16_t(pieces[size_t(index)] * 0x100 + ipv4_piece);
                ++seen;
                if (seen == 2 || seen == 4) ++index;
            }
            if (seen != 4) return bad();
            break;
        }
        if (p < in.size() && in[p] == ':') {
            ++p;
            // A single colon at the end is refused; "1::" passes because its second colon is still
            // to be read here.
            if (p >= in.size()) return bad();
        } else if (p < in.size()) {
            return bad();
        }
        pieces[size_t(index++)] = std::uint16_t(value);
    }
    if (compress != -1) {
        // Moves the pieces behind the gap to the end, last one first. For "1::2" compress is 2 and
        // index is 3, so one swap exchanges pieces 7 and 2 and leaves 1, six zeros and 2.
        int swaps = index - compress;
        index = 7;
        while (index != 0 && swaps > 0) {
            std::swap(pieces[size_t(index)], pieces[size_t(compress + swaps - 1)]);
            --index;
            --swaps;
        }
    } else if (index != 8) {
        return bad();
    }
    // Serialise, compressing the first longest run of two or more zero pieces.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && pieces[size_t(j)] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && pieces[size_t(i)] == 0) continue;
        ignore0 = false;
        if (i == best) {
            // The piece before has already written its own ":", so one more completes the "::";
            // only at the start are both needed.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::uint16_t v = pieces[size_t(i)];
        std::string digits;
        do {
            digits.insert(digits.begin(), kHex[v & 0xF]);
            v = std::uint16_t(v >> 4);
        } while (v);
        out += digits;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// One IPv4 part: decimal, "0x" hexadecimal or "0" octal; none when not a number.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    // Only a bare "0x" is empty here, and it counts as zero. A lone "0" was left as decimal.
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        int d = hex_digit(c);
        if (d < 0 || d >= radix) return std::nullopt;
        value = value * std::uint64_t(radix) + std::uint64_t(d);
        if (value > 0xFFFFFFFFFFull) value = 0xFFFFFFFFFFull;  // saturate: too large anyway
    }
    return value;
}

// Returns at least one part, even for empty text, so callers may use back(). "a." gives "a" and
// "".
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '.') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Ignores one trailing dot. Digits alone are enough, even if they are no valid number: "1.09" goes
// on to parse_ipv4, which fails on 9 as an octal digit, instead of passing as a domain.
bool ends_in_number(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return fail("invalid IPv4 address");
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n) return fail("invalid IPv4 address");
        numbers.push_back(*n);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return fail("invalid IPv4 address");
    // The last number fills the bytes the others leave. "127.1" has two parts, so the last must be
    // below 2^24, and (127 << 24) + 1 gives 127.0.0.1.
    std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return fail("invalid IPv4 address");
    std::uint64_t ipv4 = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return std::to_string((ipv4 >> 24) & 255) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
           std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

// Other ASCII names only need lowercasing and skip ICU. Labels with "xn--" must go there so that
// their Punycode is validated.
bool needs_idna(std::string_view domain) {
    for (unsigned char c : domain)
        if (c >= 0x80) return true;
    for (auto label : split_dots(domain))
        if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
            label[3] == '-')
            return true;
    return false;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
    if (!needs_idna(domain)) {
        std::string out(domain);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    static const UIDNA* idna = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    if (!idna) return fail("invalid international domain name");
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(),
                                       int32_t(out.size()), &info, &status);
    // ICU returns the length it needs. Status and info are reset before the second call, because
    // ICU does nothing when handed a failed status.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(size_t(n), '\0');
        status = U_ZERO_ERROR;
        info = UIDNA_INFO_INITIALIZER;
        n = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(), int32_t(out.size()),
                                   &info, &status);
    }
    // Hyphen placement and DNS lengths are not checked by URL parsing.
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return fail("invalid international domain name");
    out.resize(size_t(n));
    // Mapping can remove characters: a name made only of soft hyphens ends up empty.
    if (out.empty()) return fail("invalid international domain name");
    return out;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return fail("invalid IPv6 address");
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    // An opaque host is neither decoded nor lowercased, and digits in it are not read as IPv4.
    if (!special) {
        for (unsigned char c : input)
            if (is_forbidden_host(c)) return fail("invalid domain character");
        std::string out;
        percent_encode_into(out, input, EncodeSet::C0Control);
        return out;
    }
    // Decoded before the check below, so "a%2Fb" turns into "a/b" and is refused.
    std::string decoded = utf8_lossy(urlencode::percent_decode_bytes(input));
    std::string ascii = TRY(domain_to_ascii(decoded));
    for (unsigned char c : ascii)
        if (is_forbidden_domain(c)) return fail("invalid domain character");
    if (ends_in_number(ascii)) return parse_ipv4(ascii);
    return ascii;
}

}  // namespace utils::url
