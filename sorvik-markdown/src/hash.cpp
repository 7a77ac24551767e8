/*
 * Hashes a text with SipHash-1-3, ending the input with a 0xFF byte.
 */
#include "base/src/siphash/siphash.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace sorvik_markdown {

std::uint64_t hash_str(std::string_view text) {
    utils::siphash::SipHasher13 h;
    h.write(text);
    h.write_u8(0xFF);
    return h.finish();
}

}  // namespace sorvik_markdown
