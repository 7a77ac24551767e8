#pragma once
// Time zones of the IANA database as the operating system installs it.
#include <string>
#include <string_view>

#include "template-engine/src/date/date_time.hpp"

namespace temra::date {

// The zone of that exact, case-sensitive name ("Asia/Shanghai", "UTC"), or
// "Error parsing `{name}` as a timezone".
Result<const ::date::time_zone*> find_zone(std::string_view name);

// The process's local zone: the zone named by the TZ variable when it names one,
// else the operating system's setting; null when neither can be determined (the
// caller then works in UTC).
const ::date::time_zone* local_zone();

// The local zone's name, "UTC" when the system names none.
std::string local_zone_name();

}  // namespace temra::date
