/*
 * Reads a post's date text as a moment in the configured time zone, completing short forms first.
 */
#include "sorvik-publish/src/tpl_extend/post_dates.hpp"

#include <string>

#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/tpl_extend/date_formats.hpp"
#include "template-engine/src/date/zone.hpp"
#include "template-engine/src/regex/regex.hpp"

namespace tpl_extend {

std::optional<std::chrono::sys_seconds> try_parse_datetime(std::string_view text) {
    static const temra::regex::Regex re_date = temra::regex::Regex::must(R"(^\d{4}-\d{2}-\d{2}$)");
    static const temra::regex::Regex re_date_hm = temra::regex::Regex::must(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$)");
    std::string full(text);
    // "2024-05-01" becomes "2024-05-01 00:00:00" and "2024-05-01 08:30" gains ":00". Other text
    // goes to the parser unchanged.
    if (re_date.is_match(text).value_or(false)) {
        full += " 00:00:00";
    } else if (re_date_hm.is_match(text).value_or(false)) {
        full += ":00";
    }
    // Looked up on every call, so a changed setting applies at once; an unknown zone gives
    // nullopt.
    auto zone = temra::date::find_zone(config::get_timezone());
    if (!zone) return std::nullopt;
    return parse_common_date(full, **zone);
}

}  // namespace tpl_extend
