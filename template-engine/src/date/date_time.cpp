#include "template-engine/src/date/date_time.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <exception>

namespace temra::date {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The remainder that goes with floor_div, in 0 .. b - 1 for b > 0. Computed without
// multiplying the quotient back, which overflows near the ends of the i64 range.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// The calendar's supported days: the years -32767 to 32767 of the proleptic Gregorian
// calendar.
std::int64_t first_day() {
    return ::date::sys_days{::date::year{-32767} / 1 / 1}.time_since_epoch().count();
}
std::int64_t last_day() {
    return ::date::sys_days{::date::year{32767} / 12 / 31}.time_since_epoch().count();
}

bool day_in_range(std::int64_t day) { return day >= first_day() && day <= last_day(); }

}  // namespace

std::int64_t DateTime::unix_seconds() const {
    std::int64_t offset = zone ? zone->offset.count() : 0;
    return days * kSecondsPerDay + nanos_of_day / kNanosPerSecond - offset;
}

bool DateTime::valid() const {
    return day_in_range(days) && nanos_of_day >= 0 && nanos_of_day < kSecondsPerDay * kNanosPerSecond;
}

Result<DateTime> labelled(std::int64_t days, std::int64_t nanos_of_day,
                          std::optional<ZoneLabel> zone) {
    if (!day_in_range(days)) return std::unexpected(std::string(kOutOfRange));
    return DateTime{days, nanos_of_day, std::move(zone)};
}

Result<DateTime> in_zone(std::int64_t unix_seconds, std::int64_t nanos,
                         const ::date::time_zone& zone) {
    // The zone rules are only asked about instants inside the calendar's range, with a
    // day of margin for the offset; the wall clock is checked again afterwards.
    std::int64_t utc_day = floor_div(unix_seconds, kSecondsPerDay);
    if (utc_day < first_day() - 1 || utc_day > last_day() + 1)
        return std::unexpected(std::string(kOutOfRange));
    ::date::sys_info info;
    try {
        info = zone.get_info(::date::sys_seconds{std::chrono::seconds{unix_seconds}});
    } catch (const std::exception&) {
        return std::unexpected(std::string(kOutOfRange));
    }
    std::int64_t local = unix_seconds + info.offset.count();
    std::int64_t day = floor_div(local, kSecondsPerDay);
    std::int64_t nanos_of_day = (local - day * kSecondsPerDay) * kNanosPerSecond + nanos;
    return labelled(day, nanos_of_day, ZoneLabel{info.offset, info.abbrev});
}

Result<DateTime> from_timestamp(std::int64_t seconds, const ::date::time_zone* zone) {
    if (zone) return in_zone(seconds, 0, *zone);
    return labelled(floor_div(seconds, kSecondsPerDay), floor_mod(seconds, kSecondsPerDay) * kNanosPerSecond,
                    std::nullopt);
}

Result<DateTime> from_instant(std::chrono::sys_time<std::chrono::nanoseconds> instant,
                              const ::date::time_zone* zone) {
    std::int64_t count = instant.time_since_epoch().count();
    std::int64_t seconds = floor_div(count, kNanosPerSecond);
    std::int64_t nanos = floor_mod(count, kNanosPerSecond);
    if (zone) return in_zone(seconds, nanos, *zone);
    return labelled(floor_div(seconds, kSecondsPerDay), floor_mod(seconds, kSecondsPerDay) * kNanosPerSecond + nanos,
                    ZoneLabel{std::chrono::seconds{0}, "UTC"});
}

}  // namespace temra::date
