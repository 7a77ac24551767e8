#pragma once
// A date and time as the date layer formats it: a wall-clock day and time of day plus,
// when known, the zone it was read in (offset and abbreviation). A Unix timestamp given
// without a time zone has no zone at all: it formats as UTC clock time, and asking it
// for an offset or zone name is an error.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace date {
class time_zone;
}

namespace temra::date {

// Every operation of the date layer reports failure as the message text that the
// template engine shows (wrapped later into its own error).
template <class T>
using Result = std::expected<T, std::string>;

struct ZoneLabel {
    std::chrono::seconds offset{0};  // east of UTC
    std::string abbrev;              // what %Z prints
};

struct DateTime {
    std::int64_t days = 0;          // wall-clock day, counted from 1970-01-01
    std::int64_t nanos_of_day = 0;  // 0 .. 86'400'000'000'000 - 1
    std::optional<ZoneLabel> zone;  // none: a timestamp given without a time zone

    // Seconds since 1970-01-01T00:00:00 UTC (the wall clock minus the offset).
    std::int64_t unix_seconds() const;
    // Whether the day lies in the calendar's range and the time inside the day.
    bool valid() const;
};

// The message for an instant whose wall-clock date lies outside the years the
// calendar supports (-32767 to 32767).
inline constexpr const char* kOutOfRange = "invalid or out-of-range datetime";

// A timestamp in seconds (floored into day and second of day). Without a zone the
// result carries no zone; with one it is that zone's wall clock, offset and
// abbreviation.
Result<DateTime> from_timestamp(std::int64_t seconds, const ::date::time_zone* zone);

// An instant with nanoseconds on the wall clock of `zone`, or of UTC (offset 0,
// abbreviation "UTC") when `zone` is null.
Result<DateTime> from_instant(std::chrono::sys_time<std::chrono::nanoseconds> instant,
                              const ::date::time_zone* zone);

// A UTC instant given as whole seconds plus nanoseconds, moved to `zone`'s wall clock.
Result<DateTime> in_zone(std::int64_t unix_seconds, std::int64_t nanos,
                         const ::date::time_zone& zone);

// A wall-clock day and time labelled with a fixed zone, range-checked.
Result<DateTime> labelled(std::int64_t days, std::int64_t nanos_of_day,
                          std::optional<ZoneLabel> zone);

}  // namespace temra::date
