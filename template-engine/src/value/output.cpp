// Template output text of values and the HTML / XML escaping routines.
#include "template-engine/src/value/value.hpp"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace temra::value {

// Produces the text a template prints for a value and the escaped forms of text for HTML and XML.
// Printing recurses through arrays but does not open objects, and it inserts strings as they are,
// so escaping is a separate step for the caller. The HTML functions share one table of special
// characters and one replacement function, which keeps the escaper, the test for needing it and
// the comparison in agreement.
void append_output(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_unsigned:
            append_integer(out, value.get<std::uint64_t>());
            break;
        case Json::value_t::number_integer:
            append_integer(out, value.get<std::int64_t>());
            break;
        case Json::value_t::number_float:
            append_output_float(out, value.get<double>());
            break;
        case Json::value_t::string:
            out += *value.get_ptr<const Json::string_t*>();
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& el : *value.get_ptr<const Json::array_t*>()) {
                if (!first) out += ", ";
                first = false;
                append_output(out, el);
            }
            out += ']';
            break;
        }
        case Json::value_t::object:
            out += "[object]";
            break;
        default:  // null (and nlohmann's internal kinds) print nothing
            break;
    }
}

std::string output_text(const Json& value) {
    std::string s;
    append_output(s, value);
    return s;
}

// Appending to a caller's buffer leaves growth to the buffer (repeated exact reserves
// would make long outputs quadratic); the standalone form reserves twice the input.
namespace {

// Built at compile time and indexed by byte value. Indexes must be cast to unsigned char, since a
// plain char may be negative for non-ASCII bytes.
constexpr auto kHtmlSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("&<>\"'/")) t[c] = true;
    return t;
}();

const char* html_replacement(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\'': return "&#x27;";
        // Stands for "/", the only special character left. Callers must check the table or the
        // vector match first, as any other character would also come out as a slash.
        default: return "&#x2F;";
    }
}

}  // namespace

void append_escape_html(std::string& out, std::string_view text) {
    // Most texts hold nothing to escape and are copied in one piece; long ones are
    // scanned sixteen bytes at a time.
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;  // start of the pending unescaped run
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'),
                      quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), slash = _mm_set1_epi8('/');
        // Everything before `run` has been written, and the bytes from `run` up to `p` are known
        // to need no escaping. A block without a match only moves `p`, so one pending run can span
        // many blocks and is copied in a single append.
        while (end - p >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, slash)));
            // Bit i of the mask is set when byte i of the block matched.
            int bits = _mm_movemask_epi8(hit);
            if (bits == 0) {
                p += 16;
                continue;
            }
            // The lowest set bit is the first match. For "a<bcdefghijklmnop" it is bit 1: "a" and
            // "&lt;" are written and scanning resumes at "b". Later matches in the same block are
            // found by loading again from there; the 15 bytes now left go to the loop below.
            const char* at = p + __builtin_ctz(bits);
            out.append(run, static_cast<size_t>(at - run));
            out += html_replacement(*at);
            run = p = at + 1;
        }
    }
#endif
    // Handles the last bytes, fewer than sixteen, or the whole text where SSE2 is not available.
    for (; p != end; ++p) {
        if (!kHtmlSpecial[static_cast<unsigned char>(*p)]) continue;
        out.append(run, static_cast<size_t>(p - run));
        out += html_replacement(*p);
        run = p + 1;
    }
    // Writes what follows the last special character, or the whole text if there was none.
    out.append(run, static_cast<size_t>(end - run));
}

bool needs_html_escape(std::string_view text) {
    for (char c : text)
        if (kHtmlSpecial[static_cast<unsigned char>(c)]) return true;
    return false;
}

bool escapes_to_html(std::string_view text, std::string_view escaped) {
    // `j` is how much of `escaped` has been matched so far. Text "a/b" against "a&#x2F;b" moves it
    // from 0 to 1, 7 and 8, which is the full length.
    size_t j = 0;
    for (char c : text) {
        if (kHtmlSpecial[static_cast<unsigned char>(c)]) {
            std::string_view replacement = html_replacement(c);
            // `substr` shortens the piece at the end of `escaped`, so a cut-off entity simply
            // compares unequal. `j` grows only after a match and so never exceeds the size, which
            // `substr` would answer with an exception.
            if (escaped.substr(j, replacement.size()) != replacement) return false;
            j += replacement.size();
        } else {
            if (j == escaped.size() || escaped[j] != c) return false;
            ++j;
        }
    }
    // Refuses an `escaped` that goes on after the text is used up.
    return j == escaped.size();
}

std::string escape_html(std::string_view text) {
    std::string out;
    // Only a first guess: a text of many quotes grows to six times its size and the string
    // reallocates as needed.
    out.reserve(text.size() * 2);
    append_escape_html(out, text);
    return out;
}

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace temra::value
