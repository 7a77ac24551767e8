// The values the `date` filter formats (timestamps, RFC 3339, naive and date-only
// strings), time zones, and the routine's error texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "template-engine/src/date/format_date.hpp"

namespace {

using temra::date::DateInput;
using temra::date::format_date;

// Each row is a value, a pattern, an optional zone and the outcome, which is either the formatted
// text or the exact error. run_cases hands the first three to format_date and uses the fails flag
// to decide which side of the result to compare. The tables cover timestamps, the three string
// forms, zone names and the order in which errors are found. Whether the zone argument has an
// effect depends on the value: it moves timestamps and strings with an offset, but not strings
// without one.
struct Case {
    // A string value is held as a view and does not own its characters. The rows use string
    // literals, which last for the whole program; a temporary std::string here would leave the
    // view dangling.
    DateInput value;
    std::string pattern;
    // Left empty, no zone is passed at all. An empty name is different: it is looked up and
    // refused.
    std::optional<std::string> timezone;
    std::string expected;  // the text, or the exact error when `fails`
    // The default lets rows that expect success leave the flag out.
    bool fails = false;
};

std::string describe(const Case& c) {
    // Strings are shown in quotes and timestamps bare, so a failure message tells which
    // alternative the value held.
    std::string value = std::holds_alternative<std::int64_t>(c.value)
                            ? std::to_string(std::get<std::int64_t>(c.value))
                            : "\"" + std::string(std::get<std::string_view>(c.value)) + "\"";
    return value + " with " + c.pattern + " in " + c.timezone.value_or("(none)");
}

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::optional<std::string_view> zone;
        // The view points into the row's own string, which outlives the call.
        if (c.timezone) zone = *c.timezone;
        auto got = format_date(c.value, c.pattern, zone);
        // An expected failure that succeeds, or the reverse, stops the table at the ASSERT, before
        // the wrong side of the result is read.
        if (c.fails) {
            ASSERT_FALSE(got.has_value()) << describe(c) << " gave " << *got;
            EXPECT_EQ(got.error(), c.expected) << describe(c);
        } else {
            ASSERT_TRUE(got.has_value()) << describe(c) << ": " << got.error();
            EXPECT_EQ(*got, c.expected) << describe(c);
        }
    }
}

using namespace std::string_view_literals;
// These limits are the first and last second of the years -32767 to 32767, the range of the date
// library's year type.
constexpr std::int64_t kMaxSeconds = 971'890'963'199;     // 32767-12-31T23:59:59Z
constexpr std::int64_t kMinSeconds = -1'096'193'779'200;  // -32767-01-01T00:00:00Z

// Negative values must round down to the earlier day: -86'401 is two days back plus 86'399
// seconds, so 1969-12-30 23:59:59. Rounding towards zero would land a day late. A zone changes the
// wall clock and the offset but not %s: 1'688'169'600 is midnight UTC on 1 July and prints as
// 20:00 on 30 June in New York with the same count.
TEST(DateInput, Timestamps) {
    run_cases({
        {std::int64_t{0}, "%Y-%m-%d", {}, "1970-01-01"},
        {std::int64_t{-1}, "%Y-%m-%d", {}, "1969-12-31"},
        {std::int64_t{-1}, "%F %T", {}, "1969-12-31 23:59:59"},
        {std::int64_t{-86'401}, "%F %T", {}, "1969-12-30 23:59:59"},
        {std::int64_t{1'682'903'103}, "%F %T %s", {}, "2023-05-01 01:05:03 1682903103"},
        {std::int64_t{0}, "%Y-%m-%d %H:%M", "Asia/Shanghai", "1970-01-01 08:00"},
        {std::int64_t{0}, "%Z %z %:z", "Asia/Shanghai", "CST +0800 +08:00"},
        {std::int64_t{1'688'169'600}, "%F %T %Z %:z %s", "America/New_York",
         "2023-06-30 20:00:00 EDT -04:00 1688169600"},
        {std::int64_t{1'673'784'000}, "%F %T %Z %z", "America/New_York", "2023-01-15 07:00:00 EST -0500"},
        {std::int64_t{1'673'784'000}, "%+", "Asia/Kolkata", "2023-01-15T17:30:00+05:30"},
        {std::int64_t{1'673'784'000}, "%+ %Z", "UTC", "2023-01-15T12:00:00+00:00 UTC"},
        {std::int64_t{-1}, "%+", "Asia/Tokyo", "1970-01-01T08:59:59+09:00"},
        // Historic local mean time keeps its seconds in the wall clock; the offset
        // texts show whole minutes.
        {std::int64_t{-2'208'988'800}, "%T %z %Z", "Asia/Shanghai", "08:05:43 +0805 LMT"},
    });
}

// The limits themselves format and one second beyond either fails. At the last second, Shanghai's
// +8 hours push the wall clock out of range, while New York's -5 hours give 18:59:59. For the
// extremes of the 64-bit type, adding an offset directly could overflow the integer, yet they too
// must end in the ordinary error.
TEST(DateInput, TimestampRange) {
    run_cases({
        {kMaxSeconds, "%Y-%m-%d %T", {}, "+32767-12-31 23:59:59"},
        {kMinSeconds, "%Y-%m-%d %T", {}, "-32767-01-01 00:00:00"},
        {kMaxSeconds + 1, "%F", {}, "invalid or out-of-range datetime", true},
        {kMinSeconds - 1, "%F", {}, "invalid or out-of-range datetime", true},
        {std::numeric_limits<std::int64_t>::max(), "%F", {}, "invalid or out-of-range datetime", true},
        {std::numeric_limits<std::int64_t>::min(), "%F", {}, "invalid or out-of-range datetime", true},
        {std::numeric_limits<std::int64_t>::max(), "%F", "Asia/Shanghai", "invalid or out-of-range datetime", true},
        {std::numeric_limits<std::int64_t>::min(), "%F", "America/New_York", "invalid or out-of-range datetime", true},
        // The zone's wall clock must lie in range too.
        {kMaxSeconds, "%F", "Asia/Shanghai", "invalid or out-of-range datetime", true},
        {kMaxSeconds, "%F %T", "America/New_York", "+32767-12-31 18:59:59"},
    });
}

// Without a zone argument the string's own offset is kept for the clock and for %Z; with one, the
// instant is converted. 10:20:30+08:00 is 02:20:30 UTC, so %s is 1682899200 + 8430 = 1682907630. A
// "Z" suffix counts as offset zero and prints "+00:00", whereas the zone UTC prints its name.
// Fraction digits after the ninth are cut off.
TEST(DateInput, Rfc3339Strings) {
    run_cases({
        {"2023-05-01T23:30:00+00:00"sv, "%Y-%m-%d", "Asia/Tokyo", "2023-05-02"},
        {"2023-05-01T23:30:00+00:00"sv, "%Y-%m-%d", {}, "2023-05-01"},
        {"2023-05-01T10:20:30+08:00"sv, "%F %T %z %Z %s", {}, "2023-05-01 10:20:30 +0800 +08:00 1682907630"},
        {"2023-05-01T10:20:30+08:00"sv, "%F %T %Z %:z", "UTC", "2023-05-01 02:20:30 UTC +00:00"},
        {"2023-05-01T10:20:30Z"sv, "%+ %Z", {}, "2023-05-01T10:20:30+00:00 +00:00"},
        {"2023-05-01T10:20:30z"sv, "%T %z", {}, "10:20:30 +0000"},
        {"2023-05-01T10:20:30-05:30"sv, "%F %T %:z", {}, "2023-05-01 10:20:30 -05:30"},
        {"2023-05-01T10:20:30-05:30"sv, "%F %T %Z", "Europe/London", "2023-05-01 16:50:30 BST"},
        {"2023-05-01T10:20:30.123456789+08:00"sv, "%T%.f", "Asia/Tokyo", "11:20:30.123456789"},
        {"2023-05-01T10:20:30.1234567891234Z"sv, "%.f", {}, ".123456789"},
        {"2023-12-31T23:59:59.5-01:00"sv, "%+", "Asia/Shanghai", "2024-01-01T08:59:59.500+08:00"},
        {"2024-02-29T00:00:00Z"sv, "%F", {}, "2024-02-29"},
    });
}

// The zone argument is accepted but does not shift these values. Converting 23:30 to Tokyo time
// would give 2 May, and the first row expects 1 May. They do count as having a zone, UTC, so %Z,
// %z and %+ work.
TEST(DateInput, NaiveStringsStayInUtc) {
    run_cases({
        {"2023-05-01T23:30:00"sv, "%Y-%m-%d", "Asia/Tokyo", "2023-05-01"},
        {"2023-05-01T10:20:30"sv, "%F %T %Z %z %:z %s", {}, "2023-05-01 10:20:30 UTC +0000 +00:00 1682936430"},
        {"2023-05-01T10:20:30"sv, "%+", "America/New_York", "2023-05-01T10:20:30+00:00"},
        {"2023-05-01T10:20:30.25"sv, "%T%.f", {}, "10:20:30.250"},
    });
}

// Here too the zone argument leaves the value alone: with Asia/Shanghai given, the clock stays at
// 00:00:00 and %Z says UTC. %s is therefore a multiple of 86400, such as 19478 * 86400 =
// 1682899200.
TEST(DateInput, DateOnlyStringsAreMidnightUtc) {
    run_cases({
        {"2023-05-01"sv, "%Y-%m-%d", {}, "2023-05-01"},
        {"2023-05-01"sv, "%z", {}, "+0000"},
        {"2023-05-01"sv, "%F %T %Z %:z %s", "Asia/Shanghai", "2023-05-01 00:00:00 UTC +00:00 1682899200"},
        // The date library's reader of %Y-%m-%d takes one-digit months and days.
        {"2023-5-1"sv, "%F", {}, "2023-05-01"},
        {"1969-12-31"sv, "%s", {}, "-86400"},
    });
}

// An upper-case "T" anywhere selects the reader and with it the error's ending, so "Today" gets
// the RFC 3339 text and "yesterday" the date-only one. The readers must use up the whole string: a
// leading or trailing space fails, as does a day the month does not have.
TEST(DateInput, StringErrors) {
    const std::string rfc = " as rfc3339 date or naive datetime";
    const std::string ymd = " as YYYY-MM-DD date";
    run_cases({
        {"2023-05-01 10:00:00"sv, "%F", {}, "Error parsing `\"2023-05-01 10:00:00\"`" + ymd, true},
        {""sv, "%F", {}, "Error parsing `\"\"`" + ymd, true},
        {"2023-02-30"sv, "%F", {}, "Error parsing `\"2023-02-30\"`" + ymd, true},
        {"2023-05-01x"sv, "%F", {}, "Error parsing `\"2023-05-01x\"`" + ymd, true},
        {" 2023-05-01"sv, "%F", {}, "Error parsing `\" 2023-05-01\"`" + ymd, true},
        {"2023-05-01 "sv, "%F", {}, "Error parsing `\"2023-05-01 \"`" + ymd, true},
        // Only an upper-case "T" leads to the date-and-time readers.
        {"2023-05-01t10:20:30Z"sv, "%F", {}, "Error parsing `\"2023-05-01t10:20:30Z\"`" + ymd, true},
        {"yesterday"sv, "%F", {}, "Error parsing `\"yesterday\"`" + ymd, true},
        {"Today"sv, "%F", {}, "Error parsing `\"Today\"`" + rfc, true},
        {"2023-05-01T10:20"sv, "%F", {}, "Error parsing `\"2023-05-01T10:20\"`" + rfc, true},
        {"2023-05-01T25:00:00Z"sv, "%F", {}, "Error parsing `\"2023-05-01T25:00:00Z\"`" + rfc, true},
        {"2023-05-01T10:60:00"sv, "%F", {}, "Error parsing `\"2023-05-01T10:60:00\"`" + rfc, true},
        {"2023-02-29T10:00:00Z"sv, "%F", {}, "Error parsing `\"2023-02-29T10:00:00Z\"`" + rfc, true},
        {"2023-05-01T10:20:30+0800"sv, "%F", {}, "Error parsing `\"2023-05-01T10:20:30+0800\"`" + rfc, true},
        {"2023-05-01T10:20:30+24:00"sv, "%F", {}, "Error parsing `\"2023-05-01T10:20:30+24:00\"`" + rfc, true},
        {"2023-05-01T10:20:30."sv, "%F", {}, "Error parsing `\"2023-05-01T10:20:30.\"`" + rfc, true},
        {"2023-05-01T10:20:30Z "sv, "%F", {}, "Error parsing `\"2023-05-01T10:20:30Z \"`" + rfc, true},
        {"23-05-01T10:20:30Z"sv, "%F", {}, "Error parsing `\"23-05-01T10:20:30Z\"`" + rfc, true},
        // The string appears in its debug form, escapes included.
        {"say \"T\"\n"sv, "%F", {}, "Error parsing `\"say \\\"T\\\"\\n\"`" + rfc, true},
        {"a\tb"sv, "%F", {}, "Error parsing `\"a\\tb\"`" + ymd, true},
    });
}

// Names must match the database exactly, including case and spaces. Aliases such as Asia/Chongqing
// work, but an offset such as +08:00 is not a name.
TEST(DateInput, TimeZoneNames) {
    run_cases({
        {std::int64_t{0}, "%H", "UTC", "00"},
        {std::int64_t{0}, "%H", "Etc/UTC", "00"},
        {std::int64_t{0}, "%H %Z", "Asia/Chongqing", "08 CST"},
        {std::int64_t{0}, "%F", "asia/shanghai", "Error parsing `asia/shanghai` as a timezone", true},
        {std::int64_t{0}, "%F", "utc", "Error parsing `utc` as a timezone", true},
        {std::int64_t{0}, "%F", "", "Error parsing `` as a timezone", true},
        {std::int64_t{0}, "%F", "Asia/Shanghai ", "Error parsing `Asia/Shanghai ` as a timezone", true},
        {std::int64_t{0}, "%F", "Mars/Olympus", "Error parsing `Mars/Olympus` as a timezone", true},
        {std::int64_t{0}, "%F", "../../etc/passwd", "Error parsing `../../etc/passwd` as a timezone", true},
        {std::int64_t{0}, "%F", "+08:00", "Error parsing `+08:00` as a timezone", true},
        // A bad zone is found before the value is read.
        {"not a date"sv, "%F", "Nowhere", "Error parsing `Nowhere` as a timezone", true},
    });
}

// The pattern is checked before the zone and the value.
TEST(DateInput, CheckOrder) {
    // Most rows hold more than one fault, and the error that comes back shows which check ran
    // first: pattern, then zone, then value, then whether a conversion lacks a zone. Reordering
    // those steps changes what users see.
    run_cases({
        {"not a date"sv, "%Q", "asia/shanghai", "Invalid date format `%Q`", true},
        {std::int64_t{0}, "%Q", "asia/shanghai", "Invalid date format `%Q`", true},
        {std::numeric_limits<std::int64_t>::max(), "%Q", {}, "Invalid date format `%Q`", true},
        {std::int64_t{0}, "%Y-%m-%d", "asia/shanghai", "Error parsing `asia/shanghai` as a timezone", true},
        // The zone check of %z comes only after the value was read.
        {"not a date"sv, "%z", {}, "Error parsing `\"not a date\"` as YYYY-MM-DD date", true},
    });
}

TEST(DateInput, DefaultPatternAndValueMessages) {
    auto got = format_date(std::int64_t{1'682'903'103});
    ASSERT_TRUE(got.has_value());
    // With the pattern left out, the result is the plain %Y-%m-%d date in UTC.
    EXPECT_EQ(*got, "2023-05-01");
    // The caller supplies the value already written as text; these helpers only place it in the
    // sentence.
    EXPECT_EQ(temra::date::float_value_message("1.5"), "Filter `date` was invoked on a float: 1.5");
    EXPECT_EQ(temra::date::value_type_message("Bool(true)"),
              "Filter `date` received an incorrect type for arg `value`: got `Bool(true)` but expected "
              "i64|u64|String");
}

}  // namespace
