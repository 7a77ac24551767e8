#pragma once
// The date formatting routine behind the `date` filter, in the steps it checks them:
// the pattern, then the time zone, then the value. The filter converts its JSON
// arguments first (their type errors and the value-kind errors below are its own) and
// calls the steps in that order, or `format_date` once the arguments are typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "template-engine/src/date/date_time.hpp"
#include "template-engine/src/date/format.hpp"
#include "template-engine/src/date/parse_text.hpp"
#include "template-engine/src/date/zone.hpp"

namespace temra::date {

inline constexpr std::string_view kDefaultFormat = "%Y-%m-%d";

// The values the routine formats: a Unix timestamp in seconds or a date string.
using DateInput = std::variant<std::int64_t, std::string_view>;

// Pattern (default "%Y-%m-%d"), then the zone when named, then the value.
Result<std::string> format_date(const DateInput& value, std::string_view pattern = kDefaultFormat,
                                std::optional<std::string_view> timezone = std::nullopt);

// The value as a DateTime in `zone` (null: none given).
Result<DateTime> read_input(const DateInput& value, const ::date::time_zone* zone);

// The refusals for values that are neither a signed 64-bit integer nor a string:
// `number_json` is the number as JSON prints it, `value_debug` the value in the JSON
// value's debug notation (Null, Bool(true), Array [...], ...).
std::string float_value_message(std::string_view number_json);
std::string value_type_message(std::string_view value_debug);

}  // namespace temra::date
