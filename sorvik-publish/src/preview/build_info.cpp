/*
 * Formats the build's metadata as text; a build time that cannot be turned into a date becomes
 * "unknown" instead of an error.
 */
#include "sorvik-publish/src/preview/build_info.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <ctime>

// Both are set by the build; the fallbacks keep a build outside git working.
#ifndef SORVIK_COMMIT_HASH
#define SORVIK_COMMIT_HASH "0000000000000000000000000000000000000000"
#endif
#ifndef SORVIK_BUILD_TIME
#define SORVIK_BUILD_TIME "unknown"
#endif

namespace preview {

std::string_view commit_hash() { return SORVIK_COMMIT_HASH; }
std::string_view build_time() { return SORVIK_BUILD_TIME; }

std::string build_date(std::string_view text) {
    // from_chars accepts a minus but no plus, so one plus is removed; "+-5" keeps its plus and is
    // refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Trailing characters count as failure too: "12x" gives "unknown".
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return "unknown";
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "unknown";
    // The long long constant keeps the year from overflowing int. 86400 seconds give 1970-01-02.
    return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday);
}

std::string build_info_text() {
    return fmt::format("version: {}\ncommit-hash: {}\nbuild-date: {}", kVersion, commit_hash(),
                       build_date(build_time()));
}

}  // namespace preview
