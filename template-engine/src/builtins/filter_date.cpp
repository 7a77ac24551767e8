#include "template-engine/src/builtins/filter_date.hpp"

#include <optional>
#include <string>

#include "template-engine/src/date/format_date.hpp"
#include "template-engine/src/try.hpp"

namespace temra::builtins::filters::common {

namespace {

// A page formats its dates with one pattern or two: each thread keeps the last pattern
// it compiled. Invalid patterns are not kept; they fail the same way each time.
Result<const temra::date::Format*> compiled_format(std::string_view text) {
    thread_local std::optional<temra::date::Format> last;
    if (last && last->pattern() == text) return &*last;
    auto pattern = temra::date::parse_format(text);
    if (!pattern) return std::unexpected(Error::msg(pattern.error()));
    last = std::move(*pattern);
    return &*last;
}

// Zones of the database live as long as the process; the last one found is kept too.
Result<const ::date::time_zone*> zone_named(std::string_view name) {
    thread_local std::string last_name;
    thread_local const ::date::time_zone* last = nullptr;
    if (last && last_name == name) return last;
    auto found = temra::date::find_zone(name);
    if (!found) return std::unexpected(Error::msg(found.error()));
    last_name = name;
    last = *found;
    return last;
}

}  // namespace

Result<Json> date(const Json& value, const Args& args) {
    auto format_arg = opt_string_arg("date", args, "format");
    if (!format_arg) return std::unexpected(std::move(format_arg.error()));
    auto pattern = compiled_format(format_arg->value_or(temra::date::kDefaultFormat));
    if (!pattern) return std::unexpected(std::move(pattern.error()));

    auto timezone_arg = TEMRA_TRY(opt_string_arg("date", args, "timezone"));
    const ::date::time_zone* zone = nullptr;
    if (timezone_arg) {
        auto found = zone_named(*timezone_arg);
        if (!found) return std::unexpected(std::move(found.error()));
        zone = *found;
    }

    temra::date::DateInput input;
    if (auto seconds = value::fits_i64(value) ? value::as_i64(value) : std::nullopt) {
        input = *seconds;
    } else if (value.is_number()) {
        return std::unexpected(Error::msg(temra::date::float_value_message(value::to_json(value))));
    } else if (const std::string* text = value::as_string(value)) {
        input = std::string_view(*text);
    } else {
        return std::unexpected(Error::msg(temra::date::value_type_message(value::debug_text(value))));
    }

    auto when = temra::date::read_input(input, zone);
    if (!when) return std::unexpected(Error::msg(when.error()));
    auto text = temra::date::format(*when, **pattern);
    if (!text) return std::unexpected(Error::msg(text.error()));
    return Json(std::move(*text));
}

}  // namespace temra::builtins::filters::common
