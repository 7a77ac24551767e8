#pragma once
// A variable path as written in a template ("a.b", "a[0]", "a['k'].b", "loop.index").
// A plain path (names or decimal indexes between single dots, no brackets, quotes,
// slashes or tildes) is split into its parts when the template is built, so a render
// walks the parts without splitting the text again. Other paths keep only their text and
// are resolved from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace temra::ast {

struct Path {
    static constexpr std::uint64_t kNoIndex = UINT64_MAX;
    // One part: its place in the text and its value as an array index (kNoIndex when it
    // is not a decimal index without sign or leading zero).
    struct Part {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
        std::uint64_t index = kNoIndex;
    };
    // The loop variable a two-part path "loop.<field>" names.
    enum class LoopField : std::uint8_t { None, Index, Index0, First, Last };

    Path() = default;
    explicit Path(std::string text);

    std::string text;
    std::vector<Part> parts;  // empty unless the path is plain
    LoopField loop_field = LoopField::None;

    bool loop_head = false;  // the first part is "loop"

    bool plain() const { return !parts.empty(); }
    std::string_view part(size_t i) const { return std::string_view(text.data() + parts[i].begin, parts[i].size); }
    bool operator==(const Path& other) const { return text == other.text; }
};

}  // namespace temra::ast
