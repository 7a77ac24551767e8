#pragma once
// Emoji short codes (gemoji's names: "smile", "+1", "satisfied", ...).
#include <optional>
#include <string_view>

namespace sorvik_markdown::emoji {

// The emoji text of a short code, looked up exactly and case-sensitively; the view
// points to static storage.
std::optional<std::string_view> lookup(std::string_view code);

}  // namespace sorvik_markdown::emoji
