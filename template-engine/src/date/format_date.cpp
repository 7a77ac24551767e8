/*
 * Formats a timestamp or a date text with a pattern, optionally in a named time zone. format_date
 * compiles the pattern, looks up the zone, reads the value and then formats it, so a bad pattern
 * is reported ahead of a bad zone or value. float_value_message and value_type_message only build
 * error texts.
 */
#include "template-engine/src/date/format_date.hpp"
#include "template-engine/src/try.hpp"

#include <fmt/format.h>

namespace temra::date {

Result<DateTime> read_input(const DateInput& value, const ::date::time_zone* zone) {
    if (const auto* seconds = std::get_if<std::int64_t>(&value)) return from_timestamp(*seconds, zone);
    return from_text(std::get<std::string_view>(value), zone);
}

Result<std::string> format_date(const DateInput& value, std::string_view pattern,
                                std::optional<std::string_view> timezone) {
    auto compiled = TEMRA_TRY(parse_format(pattern));
    // Stays null when no time zone was given, and read_input passes that on unchanged.
    const ::date::time_zone* zone = nullptr;
    if (timezone) {
        auto found = TEMRA_TRY(find_zone(*timezone));
        zone = found;
    }
    auto when = TEMRA_TRY(read_input(value, zone));
    return format(when, compiled);
}

std::string float_value_message(std::string_view number_json) {
    return fmt::format("Filter `date` was invoked on a float: {}", number_json);
}

std::string value_type_message(std::string_view value_debug) {
    return fmt::format(
        "Filter `date` received an incorrect type for arg `value`: got `{}` but expected i64|u64|String",
        value_debug);
}

}  // namespace temra::date
