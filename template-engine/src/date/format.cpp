/*
 * Turns a strftime-style pattern into a flat list of items and writes a date by walking that list.
 * parse_format calls compile, which splits the pattern at percent signs and asks conversion for
 * the items behind each one; a composite conversion calls compile again on the pattern it stands
 * for. format checks the date, derives the calendar fields once in Fields, then appends each item
 * in order. Numbers share put_number for sign and padding. Pattern errors surface while parsing,
 * leaving format to fail only on the date it is given.
 */
#include "template-engine/src/date/format.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace temra::date {

enum class Pad { None, Zero, Space };

// The order matters: is_numeric tests the range Year to UnixSeconds and needs_zone everything from
// ZoneAbbrev on, so a new kind must go inside its own group.
enum class Kind {
    Literal,
    // numeric
    Year, Century, Year2, Month, Day, WeekdayFromSunday, WeekdayFromMonday,
    WeekFromSunday, WeekFromMonday, IsoYear, IsoYear2, IsoWeek, Ordinal,
    Hour, Hour12, Minute, Second, Nanos, UnixSeconds,
    // text
    MonthShort, MonthLong, WeekdayShort, WeekdayLong, AmPmLower, AmPmUpper,
    Fraction, Fraction3, Fraction6, Fraction9,
    // need a zone
    ZoneAbbrev, Offset, OffsetColon,
};

struct FormatItem {
    Kind kind = Kind::Literal;
    Pad pad = Pad::None;
    int width = 0;     // numeric items: the padded width
    std::string text;  // literal text, or the conversion as written for zone items
};

// Defined here because the header only declares FormatItem, and a vector of it can be copied or
// destroyed only where the type is complete.
Format::Format() = default;
Format::~Format() = default;
Format::Format(const Format&) = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(const Format&) = default;
Format& Format::operator=(Format&&) noexcept = default;

namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

bool is_numeric(Kind kind) { return kind >= Kind::Year && kind <= Kind::UnixSeconds; }
bool needs_zone(Kind kind) { return kind >= Kind::ZoneAbbrev; }

FormatItem numeric(Kind kind, int width, Pad pad = Pad::Zero) {
    return FormatItem{kind, pad, width, {}};
}
FormatItem text(Kind kind) { return FormatItem{kind, Pad::None, 0, {}}; }
FormatItem literal(std::string_view s) { return FormatItem{Kind::Literal, Pad::None, 0, std::string(s)}; }

std::optional<std::vector<FormatItem>> compile(std::string_view pattern);

// The items of a composite conversion, spelled as the pattern it stands for.
std::vector<FormatItem> composite(std::string_view pattern) { return *compile(pattern); }

// The items one conversion stands for; nullopt for an unknown conversion. `spec` is
// what follows "%" (and the padding modifier); `used` receives its length.
std::optional<std::vector<FormatItem>> conversion(std::string_view spec, size_t& used) {
    // Right for the single-letter conversions; the ':' and '.' cases raise it. `spec` must not be
    // empty, which compile ensures before the call.
    used = 1;
    switch (spec[0]) {
        case 'Y': return std::vector{numeric(Kind::Year, 4)};
        case 'C': return std::vector{numeric(Kind::Century, 2)};
        case 'y': return std::vector{numeric(Kind::Year2, 2)};
        case 'm': return std::vector{numeric(Kind::Month, 2)};
        case 'b':
        case 'h': return std::vector{text(Kind::MonthShort)};
        case 'B': return std::vector{text(Kind::MonthLong)};
        case 'd': return std::vector{numeric(Kind::Day, 2)};
        case 'e': return std::vector{numeric(Kind::Day, 2, Pad::Space)};
        case 'a': return std::vector{text(Kind::WeekdayShort)};
        case 'A': return std::vector{text(Kind::WeekdayLong)};
        case 'w': return std::vector{numeric(Kind::WeekdayFromSunday, 1)};
        case 'u': return std::vector{numeric(Kind::WeekdayFromMonday, 1)};
        case 'U': return std::vector{numeric(Kind::WeekFromSunday, 2)};
        case 'W': return std::vector{numeric(Kind::WeekFromMonday, 2)};
        case 'G': return std::vector{numeric(Kind::IsoYear, 4)};
        case 'g': return std::vector{numeric(Kind::IsoYear2, 2)};
        case 'V': return std::vector{numeric(Kind::IsoWeek, 2)};
        case 'j': return std::vector{numeric(Kind::Ordinal, 3)};
        case 'H': return std::vector{numeric(Kind::Hour, 2)};
        case 'k': return std::vector{numeric(Kind::Hour, 2, Pad::Space)};
        case 'I': return std::vector{numeric(Kind::Hour12, 2)};
        case 'l': return std::vector{numeric(Kind::Hour12, 2, Pad::Space)};
        case 'P': return std::vector{text(Kind::AmPmLower)};
        case 'p': return std::vector{text(Kind::AmPmUpper)};
        case 'M': return std::vector{numeric(Kind::Minute, 2)};
        case 'S': return std::vector{numeric(Kind::Second, 2)};
        case 'f': return std::vector{numeric(Kind::Nanos, 9)};
        // Width 1 leaves nothing to fill, so a padding modifier is accepted here but changes
        // nothing.
        case 's': return std::vector{numeric(Kind::UnixSeconds, 1, Pad::None)};
        case 'Z': return std::vector{text(Kind::ZoneAbbrev)};
        case 'z': return std::vector{text(Kind::Offset)};
        case 'D':
        case 'x': return composite("%m/%d/%y");
        case 'F': return composite("%Y-%m-%d");
        case 'v': return composite("%e-%b-%Y");
        case 'R': return composite("%H:%M");
        case 'T':
        case 'X': return composite("%H:%M:%S");
        case 'r': return composite("%I:%M:%S %p");
        case 'c': return composite("%a %b %e %H:%M:%S %Y");
        case '+': return composite("%Y-%m-%dT%H:%M:%S%.f%:z");
        case 't': return std::vector{literal("\t")};
        case 'n': return std::vector{literal("\n")};
        case '%': return std::vector{literal("%")};
        case ':':
            if (spec.substr(0, 2) == ":z") {
                used = 2;
                return std::vector{text(Kind::OffsetColon)};
            }
            return std::nullopt;
        case '.':
            for (auto [written, kind] : {std::pair{".f", Kind::Fraction}, std::pair{".3f", Kind::Fraction3},
                                         std::pair{".6f", Kind::Fraction6}, std::pair{".9f", Kind::Fraction9}}) {
                std::string_view w = written;
                if (spec.substr(0, w.size()) == w) {
                    used = w.size();
                    return std::vector{text(kind)};
                }
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Gives up with nullopt at the first conversion it cannot read. An empty pattern yields an empty
// list, which formats as an empty text.
std::optional<std::vector<FormatItem>> compile(std::string_view pattern) {
    std::vector<FormatItem> items;
    size_t i = 0;
    while (i < pattern.size()) {
        size_t next = pattern.find('%', i);
        // Also true when no percent sign is left, since `next` is then npos and the rest of the
        // pattern is one literal.
        if (next != i) {
            std::string_view run = pattern.substr(i, next == std::string_view::npos ? next : next - i);
            // A literal can already be last after %%, %t or %n; joining them keeps %%a as the
            // single item "%a".
            if (!items.empty() && items.back().kind == Kind::Literal)
                items.back().text += run;
            else
                items.push_back(literal(run));
            if (next == std::string_view::npos) break;
        }
        size_t start = next;
        i = next + 1;
        // Empty means no modifier was written, which differs from Pad::None: %e keeps its space
        // padding while %-e drops it.
        std::optional<Pad> pad;
        if (i < pattern.size()) {
            switch (pattern[i]) {
                case '-': pad = Pad::None; ++i; break;
                case '_': pad = Pad::Space; ++i; break;
                case '0': pad = Pad::Zero; ++i; break;
                default: break;
            }
        }
        // Catches both a percent sign at the end and one followed only by a modifier, such as %-.
        if (i >= pattern.size()) return std::nullopt;
        size_t used = 0;
        auto expansion = conversion(pattern.substr(i), used);
        if (!expansion) return std::nullopt;
        i += used;
        if (pad) {
            // Modifiers only re-pad a single number.
            if (expansion->size() != 1 || !is_numeric(expansion->front().kind)) return std::nullopt;
            expansion->front().pad = *pad;
        }
        for (FormatItem& item : *expansion) {
            // Overwrites the text set by a nested compile, so an error for %+ quotes %+ and not
            // the %:z inside it.
            if (needs_zone(item.kind)) item.text = std::string(pattern.substr(start, i - start));
            if (item.kind == Kind::Literal && !items.empty() && items.back().kind == Kind::Literal)
                items.back().text += item.text;
            else
                items.push_back(std::move(item));
        }
    }
    return items;
}

// A number padded to `width`; the sign counts towards the width and zeros go after
// it. Years outside 0..9999 always show their sign, one place wider.
void put_number(std::string& out, std::int64_t value, int width, Pad pad, bool year) {
    // Negating in unsigned arithmetic keeps the lowest 64-bit value from overflowing.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buffer[24];
    const std::string_view digits(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr - buffer);
    std::string_view sign = value < 0 ? "-" : "";
    if (year && (value < 0 || value > 9999)) {
        if (value > 9999) sign = "+";
        // The extra place is for the sign: year -5 at width 4 becomes -0005 and 10000 becomes
        // +10000.
        ++width;
    }
    size_t used = sign.size() + digits.size();
    size_t fill = static_cast<size_t>(width) > used ? width - used : 0;
    switch (pad) {
        case Pad::None: out += sign; out += digits; break;
        case Pad::Zero: out += sign; out.append(fill, '0'); out += digits; break;
        case Pad::Space: out.append(fill, ' '); out += sign; out += digits; break;
    }
}

// The remainder lies in 0 .. b - 1 for a positive b, also when a is negative: floor_mod(-1, 100)
// is 99, and floor_div(-1, 100) is then (-1 - 99) / 100 = -1.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return (a - floor_mod(a, b)) / b; }
bool is_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int year_length(std::int64_t y) { return is_leap(y) ? 366 : 365; }
// A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year.
int iso_weeks(std::int64_t y, int jan1_weekday) {
    return (jan1_weekday == 4 || (jan1_weekday == 3 && is_leap(y))) ? 53 : 52;
}

// Every calendar field a pattern can ask for, computed once per call.
struct Fields {
    std::int64_t year, month, day, weekday, ordinal, iso_year, iso_week;
    std::int64_t hour, minute, second, nanos;

    // The cast to int loses nothing because format rejects days outside the calendar's range
    // before building this.
    explicit Fields(const DateTime& when) {
        ::date::local_days local{::date::days{static_cast<int>(when.days)}};
        ::date::year_month_day ymd{local};
        year = static_cast<int>(ymd.year());
        month = static_cast<unsigned>(ymd.month());
        day = static_cast<unsigned>(ymd.day());
        weekday = ::date::weekday{local}.c_encoding();
        ordinal = (local - ::date::local_days{ymd.year() / 1 / 1}).count() + 1;

        // Steps back ordinal - 1 days to the weekday of 1 January, with Sunday as 0. A Friday with
        // ordinal 10 gives 5 - 9 = -4, which wraps to 3, a Wednesday.
        int jan1 = static_cast<int>(floor_mod(weekday - (ordinal - 1), 7));
        std::int64_t iso_weekday = weekday == 0 ? 7 : weekday;
        iso_year = year;
        // Yields 0 for days that belong to the last week of the year before, and 53 for a week the
        // year may not have; both are corrected below. Friday 1 January 2021 gives (1 - 5 + 10) /
        // 7 = 0.
        iso_week = (ordinal - iso_weekday + 10) / 7;
        if (iso_week < 1) {
            iso_year = year - 1;
            // The previous 1 January lies a whole year earlier, so its weekday is jan1 less that
            // year's length. For 1 January 2021 that is 5 - 366 = -361, which wraps to 3; a leap
            // year starting on a Wednesday has 53 weeks, so the day falls in week 53 of 2020.
            iso_week = iso_weeks(iso_year, static_cast<int>(floor_mod(jan1 - year_length(iso_year), 7)));
        } else if (iso_week > iso_weeks(year, jan1)) {
            // Monday 30 December 2024 computes as week 53, but 2024 has 52, so it is week 1 of
            // 2025.
            iso_year = year + 1;
            iso_week = 1;
        }

        std::int64_t seconds = when.nanos_of_day / kNanosPerSecond;
        hour = seconds / 3600;
        minute = seconds / 60 % 60;
        second = seconds % 60;
        nanos = when.nanos_of_day % kNanosPerSecond;
    }

    std::int64_t number(Kind kind, const DateTime& when) const {
        switch (kind) {
            case Kind::Year: return year;
            // Floored so that century and two-digit year fit together below zero: year -1 is
            // century -1 and year 99 of it.
            case Kind::Century: return floor_div(year, 100);
            case Kind::Year2: return floor_mod(year, 100);
            case Kind::Month: return month;
            case Kind::Day: return day;
            case Kind::WeekdayFromSunday: return weekday;
            case Kind::WeekdayFromMonday: return weekday == 0 ? 7 : weekday;
            // Counts the Sundays up to and including this day, so days before the first one are in
            // week 0. With 1 January on a Monday, Saturday the 6th gives (5 + 7 - 6) / 7 = 0 and
            // Sunday the 7th gives 13 / 7 = 1.
            case Kind::WeekFromSunday: return (ordinal - 1 + 7 - weekday) / 7;
            case Kind::WeekFromMonday: return (ordinal - 1 + 7 - (weekday + 6) % 7) / 7;
            case Kind::IsoYear: return iso_year;
            case Kind::IsoYear2: return floor_mod(iso_year, 100);
            case Kind::IsoWeek: return iso_week;
            case Kind::Ordinal: return ordinal;
            case Kind::Hour: return hour;
            // Midnight and noon both show as 12; 13 becomes 1.
            case Kind::Hour12: return hour % 12 == 0 ? 12 : hour % 12;
            case Kind::Minute: return minute;
            case Kind::Second: return second;
            case Kind::Nanos: return nanos;
            case Kind::UnixSeconds: return when.unix_seconds();
            default: return 0;
        }
    }
};

// Cuts surplus digits off without rounding: 123'999'999 at 3 digits is .123. Zero padding keeps
// the leading zeros, so 7'000'000 is .007.
void put_fraction(std::string& out, std::int64_t nanos, int digits) {
    std::int64_t scaled = nanos;
    for (int i = digits; i < 9; ++i) scaled /= 10;
    out += '.';
    put_number(out, scaled, digits, Pad::Zero, false);
}

// Writes the sign itself because the hours alone can lose it: -1800 seconds has 0 hours and must
// read -0030. Seconds beyond whole minutes are dropped.
void put_offset(std::string& out, std::chrono::seconds offset, bool colon) {
    std::int64_t total = offset.count();
    std::int64_t magnitude = std::llabs(total);
    out += total < 0 ? '-' : '+';
    put_number(out, magnitude / 3600, 2, Pad::Zero, false);
    if (colon) out += ':';
    put_number(out, magnitude / 60 % 60, 2, Pad::Zero, false);
}

}  // namespace

Result<Format> parse_format(std::string_view pattern) {
    auto items = compile(pattern);
    if (!items) return std::unexpected(fmt::format("Invalid date format `{}`", pattern));
    Format format;
    format.pattern_ = std::string(pattern);
    format.items_ = std::move(*items);
    return format;
}

// Builds the text in a local string, so a failure halfway returns no partial output.
Result<std::string> format(const DateTime& when, const Format& pattern) {
    if (!when.valid()) return std::unexpected(std::string(kOutOfRange));
    const Fields fields(when);
    std::string out;
    for (const FormatItem& item : pattern.items_) {
        if (is_numeric(item.kind)) {
            // Only the full years get the wider, always signed form outside 0..9999.
            bool year = item.kind == Kind::Year || item.kind == Kind::IsoYear;
            put_number(out, fields.number(item.kind, when), item.width, item.pad, year);
            continue;
        }
        // Ensures that the zone cases below can dereference when.zone.
        if (needs_zone(item.kind) && !when.zone)
            return std::unexpected(fmt::format(
                "Date format `{}` needs a time zone, but the timestamp was given without one",
                item.text));
        switch (item.kind) {
            case Kind::Literal: out += item.text; break;
            case Kind::MonthShort: out.append(kMonthNames[fields.month - 1], 3); break;
            case Kind::MonthLong: out += kMonthNames[fields.month - 1]; break;
            case Kind::WeekdayShort: out.append(kWeekdayNames[fields.weekday], 3); break;
            case Kind::WeekdayLong: out += kWeekdayNames[fields.weekday]; break;
            case Kind::AmPmLower: out += fields.hour < 12 ? "am" : "pm"; break;
            case Kind::AmPmUpper: out += fields.hour < 12 ? "AM" : "PM"; break;
            case Kind::Fraction:
                if (fields.nanos == 0) break;
                // Picks the shortest group that loses no digits: 120'000'000 gives .120, while
                // 1'500 needs all nine, .000001500.
                put_fraction(out, fields.nanos,
                             fields.nanos % 1'000'000 == 0 ? 3 : fields.nanos % 1'000 == 0 ? 6 : 9);
                break;
            case Kind::Fraction3: put_fraction(out, fields.nanos, 3); break;
            case Kind::Fraction6: put_fraction(out, fields.nanos, 6); break;
            case Kind::Fraction9: put_fraction(out, fields.nanos, 9); break;
            case Kind::ZoneAbbrev: out += when.zone->abbrev; break;
            case Kind::Offset: put_offset(out, when.zone->offset, false); break;
            case Kind::OffsetColon: put_offset(out, when.zone->offset, true); break;
            default: break;
        }
    }
    return out;
}

}  // namespace temra::date
