// Lookup in the generated table of ASCII approximations.
#include <algorithm>
#include <cstdint>

#include "template-engine/src/slug/slug.hpp"

namespace temra::slug {
namespace {

// One run: code points from `start` up to the next run's start share one text
// kPool[offset, offset + len); offset N means "no approximation".
struct Run {
    std::uint32_t start;
    std::uint32_t offset;
    std::uint32_t len;
};
constexpr std::uint32_t N = 0xFFFFFFFF;

#include "template-engine/src/slug/ascii_table_data.inc"

constexpr char kAscii[129] =
    "\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017"
    "\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037"
    " !\"#$%&'()*+,-./0123456789:;<=>\?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~\177";

}  // namespace

std::optional<std::string_view> ascii_approximation(char32_t cp) {
    if (cp < 0x80) return std::string_view(kAscii + cp, 1);
    const Run* end = kRuns + sizeof kRuns / sizeof kRuns[0];
    const Run* it = std::upper_bound(kRuns, end, static_cast<std::uint32_t>(cp),
                                     [](std::uint32_t c, const Run& r) { return c < r.start; });
    const Run& run = *(it - 1);  // kRuns starts at 0, so a run always precedes
    if (run.offset == N) return std::nullopt;
    return std::string_view(kPool + run.offset, run.len);
}

}  // namespace temra::slug
