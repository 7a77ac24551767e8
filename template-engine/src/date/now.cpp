#include "template-engine/src/date/now.hpp"

#include <cstdlib>

#include "template-engine/src/date/format.hpp"
#include "template-engine/src/date/zone.hpp"

namespace temra::date {
namespace {

std::chrono::sys_time<std::chrono::nanoseconds> current_instant() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace

std::int64_t now_timestamp() {
    return std::chrono::floor<std::chrono::seconds>(current_instant()).time_since_epoch().count();
}

std::string now_text(bool utc) { return rfc3339_text(current_instant(), utc ? nullptr : local_zone()); }

std::string rfc3339_text(std::chrono::sys_time<std::chrono::nanoseconds> instant,
                         const ::date::time_zone* zone) {
    static const Format pattern = *parse_format("%Y-%m-%dT%H:%M:%S%.f%:z");
    auto when = from_instant(instant, zone);
    // Instants of the clock's range (years 1677 to 2262) always lie in the calendar's range
    // and carry a zone; only unreadable zone rules can fail here, and then the time is
    // given in UTC rather than not at all.
    if (!when) when = from_instant(instant, nullptr);
    if (!when) std::abort();
    auto text = format(*when, pattern);
    if (!text) std::abort();
    return *text;
}

}  // namespace temra::date
