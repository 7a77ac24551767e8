#include "template-engine/src/date/zone.hpp"

#include <date/tz.h>
#include <fmt/format.h>

#include <cstdlib>
#include <exception>

namespace temra::date {

Result<const ::date::time_zone*> find_zone(std::string_view name) {
    try {
        return ::date::locate_zone(name);
    } catch (const std::exception&) {
        // Unknown names and an unreadable database end up here alike.
        return std::unexpected(fmt::format("Error parsing `{}` as a timezone", name));
    }
}

const ::date::time_zone* local_zone() {
    // The TZ variable overrides the system setting when it names a database zone
    // ("Asia/Tokyo" or ":Asia/Tokyo"), as it does for the C library's local time.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name = tz;
        if (name.front() == ':') name.remove_prefix(1);
        if (auto zone = find_zone(name)) return *zone;
    }
    try {
        return ::date::current_zone();
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string local_zone_name() {
    const ::date::time_zone* zone = local_zone();
    return zone ? std::string(zone->name()) : std::string("UTC");
}

}  // namespace temra::date
