#pragma once
// Date strings as the `date` filter reads them.
#include <string_view>

#include "template-engine/src/date/date_time.hpp"

namespace temra::date {

// A string containing "T": first an RFC 3339 date and time with offset
// ("2023-05-01T10:20:30+08:00", "...Z", optional fraction), moved to `zone` when one
// is given and otherwise kept in its own offset (whose text is also its zone name);
// else a date and time without offset ("2023-05-01T10:20:30"), taken as UTC whatever
// `zone` says. Any other string is a date read with "%Y-%m-%d" that must use the whole
// string, midnight UTC. Fails with "Error parsing `{}` as rfc3339 date or naive
// datetime" or "Error parsing `{}` as YYYY-MM-DD date", the string in its debug form.
Result<DateTime> from_text(std::string_view text, const ::date::time_zone* zone);

}  // namespace temra::date
