#pragma once
// The date formatting routine behind the `date` filter, also called directly by the
// site's own `date` filter (which adds its configured `timezone` first).
//
// Arguments: `format` (a string, default "%Y-%m-%d") and `timezone` (an exact IANA
// zone name). The value is a Unix timestamp in seconds (a signed 64-bit integer) or a
// date string: RFC 3339 with offset, a date and time without offset (taken as UTC), or
// a YYYY-MM-DD date (midnight UTC). The checks run in this order: the format's type,
// the pattern, the zone's type, the zone, the value.
#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::filters::common {

Result<Json> date(const Json& value, const Args& args);

}  // namespace temra::builtins::filters::common
