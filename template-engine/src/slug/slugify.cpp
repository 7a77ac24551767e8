// The slug rule over ASCII approximations.
#include "template-engine/src/slug/slug.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace temra::slug {
namespace {

// The end of out is the only state: a separator adds "-" just when out is non-empty and does not
// already end in one. For "a, b" the comma adds "-" and the space nothing, giving "a-b".
void feed(std::string& out, unsigned char b) {
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
        out += static_cast<char>(b);
    } else if (b >= 'A' && b <= 'Z') {
        out += static_cast<char>(b + ('a' - 'A'));
    } else if (!out.empty() && out.back() != '-') {
        out += '-';
    }
}

}  // namespace

std::string slugify(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            feed(out, b);
            ++i;
            continue;
        }
        unicode::Decoded d = unicode::decode(text, i);
        i += d.len;
        auto approx = ascii_approximation(d.cp);
        if (!approx) {
            feed(out, '-');
            continue;
        }
        // Approximations pass through the same rule: "Zhong " becomes "zhong-", and an empty one
        // adds nothing.
        for (char c : *approx) feed(out, static_cast<unsigned char>(c));
    }
    // One pop is enough, as feed never writes two dashes in a row.
    if (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

}  // namespace temra::slug
