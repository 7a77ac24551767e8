/*
 * Finds a short code by binary search in a static table, which must therefore stay sorted by code
 * in byte order.
 */
#include "sorvik-markdown/src/emoji/emoji.hpp"

#include <algorithm>
#include <iterator>

namespace sorvik_markdown::emoji {
namespace {

struct EmojiCode {
    std::string_view code;
    std::string_view text;
};

#include "sorvik-markdown/src/emoji/emoji_data.inc"

}  // namespace

std::optional<std::string_view> lookup(std::string_view code) {
    auto it = std::lower_bound(std::begin(kEmojiCodes), std::end(kEmojiCodes), code,
                               [](const EmojiCode& e, std::string_view c) { return e.code < c; });
    // The search yields the first entry not less than the code, which is another code when the
    // wanted one is absent.
    if (it != std::end(kEmojiCodes) && it->code == code) return it->text;
    return std::nullopt;
}

}  // namespace sorvik_markdown::emoji
