#pragma once
// The current time as the `now` function gives it.
#include <chrono>
#include <cstdint>
#include <string>

namespace date {
class time_zone;
}

namespace temra::date {

// Whole seconds since 1970-01-01T00:00:00 UTC, fractions dropped.
std::int64_t now_timestamp();

// The current time as RFC 3339 text in UTC ("+00:00", never "Z") or in the local
// zone (UTC when the system names none).
std::string now_text(bool utc);

// `instant` as "YYYY-MM-DDTHH:MM:SS", a fraction of 3, 6 or 9 digits (none when the
// nanoseconds are zero) and the offset "+HH:MM", on the wall clock of `zone` (UTC when
// null).
std::string rfc3339_text(std::chrono::sys_time<std::chrono::nanoseconds> instant,
                         const ::date::time_zone* zone);

}  // namespace temra::date
