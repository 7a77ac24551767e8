#pragma once
// A reader of the common ways people write a date and time, each as the whole text:
//
//   1711958400                         Unix seconds, 10 to 19 digits
//   2024-03-09T08:30:00+08:00          RFC 3339 ("T", "t" or a space; "Z" or an offset)
//   Sat, 09 Mar 2024 08:30:00 +0800    RFC 2822 (weekday optional, seconds optional,
//                                      "GMT", "UT", "Z" and the US zone names)
//   2024-03-09 08:30[:00[.123456789]]  optionally "am"/"pm", then optionally a zone:
//                                      "+08:00", "+0800", "+08", "Z", "UTC", "GMT", ...
//   2024-03-09 [zone]                  midnight
//   2024/03/09, 03/09/2024, 2024.03.09 each optionally followed by a time as above
//   2024-Mar-09, Mar 9 2024, March 9, 2024, 9 March 2024  month names, optional time
//   2024年03月09日[ 08时30分00秒]
//
// A date and time without a zone is local time of the given zone; a local time that a
// daylight-saving change makes ambiguous takes the earlier instant, one that it skips
// takes the moment of the change. A time of day alone is not accepted (it names no day).
#include <chrono>
#include <optional>
#include <string_view>

namespace date {
class time_zone;
}

namespace tpl_extend {

std::optional<std::chrono::sys_seconds> parse_common_date(std::string_view text,
                                                                                  const ::date::time_zone& zone);

}  // namespace tpl_extend
