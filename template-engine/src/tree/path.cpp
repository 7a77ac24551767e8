#include "template-engine/src/tree/path.hpp"

namespace temra::ast {

namespace {

// The part as an array index, as JSON Pointer reads one; indexes too large for any
// array are no index either.
std::uint64_t index_of(std::string_view part) {
    if (part.empty() || (part[0] == '0' && part.size() != 1)) return Path::kNoIndex;
    std::uint64_t idx = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return Path::kNoIndex;
        if (idx > (UINT64_MAX - 9) / 10) return Path::kNoIndex;
        idx = idx * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return idx;
}

Path::LoopField loop_field(const Path& p) {
    if (p.parts.size() != 2 || p.part(0) != "loop") return Path::LoopField::None;
    std::string_view f = p.part(1);
    if (f == "index") return Path::LoopField::Index;
    if (f == "index0") return Path::LoopField::Index0;
    if (f == "first") return Path::LoopField::First;
    if (f == "last") return Path::LoopField::Last;
    return Path::LoopField::None;
}

}  // namespace

Path::Path(std::string t) : text(std::move(t)) {
    // The context dump has its own lookup; texts too long for the part offsets are rare
    // enough to go the general way.
    if (text == "__publish_context" || text.size() > UINT32_MAX) return;
    std::vector<Part> split;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            char c = text[i];
            if (c == '[' || c == ']' || c == '"' || c == '\'' || c == '/' || c == '~') return;
            if (c != '.') continue;
        }
        if (i == begin) return;  // an empty part
        std::string_view part = std::string_view(text).substr(begin, i - begin);
        split.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(i - begin), index_of(part)});
        begin = i + 1;
    }
    parts = std::move(split);
    loop_head = part(0) == "loop";
    loop_field = ast::loop_field(*this);
}

}  // namespace temra::ast
