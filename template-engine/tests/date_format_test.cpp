// The strftime-style formatter: every conversion, the padding modifiers, the
// composite forms, and the patterns it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "template-engine/src/date/format_date.hpp"

namespace {

using temra::date::format_date;

// Tables of input, pattern and expected text are sent through format_date and compared exactly.
// Rows with date strings go through run_cases, which requires success. Timestamps are passed
// directly where a test needs a year outside four digits, a value without a zone, or a refusal
// whose message is compared. The last test splits the path into parse_format and format, so that a
// DateTime no reader produced reaches the formatting step. The tests share only constants, so
// their order does not matter.
struct Case {
    std::string input;  // a date string (read as the `date` filter reads it)
    std::string pattern;
    std::string expected;
};

// A failed ASSERT returns from this helper alone: the remaining rows of that table are skipped,
// but the calling test goes on. A wrong text is only an EXPECT, so later rows still run.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto got = format_date(std::string_view(c.input), c.pattern);
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a result that holds a value.
        ASSERT_TRUE(got.has_value()) << c.input << " with " << c.pattern << ": " << got.error();
        EXPECT_EQ(*got, c.expected) << c.input << " with " << c.pattern;
    }
}

// Monday 2023-05-01, 09:05:03 and 123456789 ns, at +08:00.
constexpr const char* kMorning = "2023-05-01T09:05:03.123456789+08:00";

// Derived numbers for 2023-05-01, a Monday: the day of the year is 31+28+31+30+1 = 121. With 120
// days before it, %U is (120+7-1)/7 = 18 and %W is (120+7-0)/7 = 18. %s counts in UTC, where the
// clock shows 01:05:03, so it is midnight's 1682899200 plus 3903. A string carries an offset but
// no zone name, hence %Z prints the offset.
TEST(DateFormat, EachConversion) {
    run_cases({
        {kMorning, "%Y", "2023"},   {kMorning, "%C", "20"},        {kMorning, "%y", "23"},
        {kMorning, "%m", "05"},     {kMorning, "%b", "May"},       {kMorning, "%B", "May"},
        {kMorning, "%h", "May"},    {kMorning, "%d", "01"},        {kMorning, "%e", " 1"},
        {kMorning, "%a", "Mon"},    {kMorning, "%A", "Monday"},    {kMorning, "%w", "1"},
        {kMorning, "%u", "1"},      {kMorning, "%U", "18"},        {kMorning, "%W", "18"},
        {kMorning, "%G", "2023"},   {kMorning, "%g", "23"},        {kMorning, "%V", "18"},
        {kMorning, "%j", "121"},    {kMorning, "%D", "05/01/23"},  {kMorning, "%x", "05/01/23"},
        {kMorning, "%F", "2023-05-01"},                            {kMorning, "%v", " 1-May-2023"},
        {kMorning, "%H", "09"},     {kMorning, "%k", " 9"},        {kMorning, "%I", "09"},
        {kMorning, "%l", " 9"},     {kMorning, "%P", "am"},        {kMorning, "%p", "AM"},
        {kMorning, "%M", "05"},     {kMorning, "%S", "03"},        {kMorning, "%f", "123456789"},
        {kMorning, "%.f", ".123456789"},                           {kMorning, "%.3f", ".123"},
        {kMorning, "%.6f", ".123456"},                             {kMorning, "%.9f", ".123456789"},
        {kMorning, "%R", "09:05"},  {kMorning, "%T", "09:05:03"},  {kMorning, "%X", "09:05:03"},
        {kMorning, "%r", "09:05:03 AM"},                           {kMorning, "%Z", "+08:00"},
        {kMorning, "%z", "+0800"},  {kMorning, "%:z", "+08:00"},
        {"2023-05-01T09:05:03-09:30", "%Z %z %:z", "-09:30 -0930 -09:30"},
        {"2023-05-01T09:05:03+00:00", "%Z %z", "+00:00 +0000"},
        {kMorning, "%c", "Mon May  1 09:05:03 2023"},
        {kMorning, "%+", "2023-05-01T09:05:03.123456789+08:00"},
        {kMorning, "%s", "1682903103"},
        {kMorning, "%t", "\t"},     {kMorning, "%n", "\n"},        {kMorning, "%%", "%"},
        {kMorning, "", ""},
        {kMorning, "on %A, %e %B %Y at %l:%M %P", "on Monday,  1 May 2023 at  9:05 am"},
        {kMorning, "100%% 年%Y", "100% 年2023"},
    });
}

// A modifier changes the fill, not the width: "-" drops it, "_" uses spaces and "0" uses zeros.
// Widths differ by conversion, so day 5 of the year is "005", "5" or "  5" under %j, while %f
// fills up to nine digits. Each modifier overrides the conversion's own default, as when %0e turns
// " 1" into "01".
TEST(DateFormat, PaddingModifiers) {
    run_cases({
        {kMorning, "%-d", "1"},   {kMorning, "%_d", " 1"},  {kMorning, "%0d", "01"},
        {kMorning, "%-e", "1"},   {kMorning, "%0e", "01"},  {kMorning, "%_e", " 1"},
        {kMorning, "%-m", "5"},   {kMorning, "%_m", " 5"},  {kMorning, "%-H", "9"},
        {kMorning, "%0k", "09"},  {kMorning, "%-l", "9"},   {kMorning, "%_M", " 5"},
        {kMorning, "%-S", "3"},   {kMorning, "%_U", "18"},  {kMorning, "%-V", "18"},
        {kMorning, "%-Y", "2023"}, {kMorning, "%-s", "1682903103"},
        {"2023-01-05", "%j", "005"}, {"2023-01-05", "%-j", "5"}, {"2023-01-05", "%_j", "  5"},
        {"0005-03-04", "%Y", "0005"}, {"0005-03-04", "%-Y", "5"}, {"0005-03-04", "%_Y", "   5"},
        {"0005-03-04", "%C", "00"}, {"0005-03-04", "%-C", "0"}, {"0005-03-04", "%y", "05"},
        {"2023-05-01T10:20:30.5Z", "%f", "500000000"}, {"2023-05-01T10:20:30Z", "%f", "000000000"},
        {"2023-05-01T10:20:30Z", "%-f", "0"}, {"2023-05-01T10:20:30Z", "%_f", "        0"},
        {"2023-05-01", "%-m/%-d/%Y", "5/1/2023"},
    });
}

// %.f picks the shortest of 0, 3, 6 or 9 digits that loses nothing: .5 becomes .500, .1234 needs
// six digits and .1234567 needs nine. A zero fraction drops the point as well. The fixed forms
// keep their width even for zero and cut instead of rounding: .987654321 gives .987, not .988.
TEST(DateFormat, FractionGroups) {
    run_cases({
        {"2023-05-01T10:20:30Z", "%.f", ""},
        {"2023-05-01T10:20:30.5Z", "%.f", ".500"},
        {"2023-05-01T10:20:30.123Z", "%.f", ".123"},
        {"2023-05-01T10:20:30.1234Z", "%.f", ".123400"},
        {"2023-05-01T10:20:30.000001Z", "%.f", ".000001"},
        {"2023-05-01T10:20:30.1234567Z", "%.f", ".123456700"},
        {"2023-05-01T10:20:30.000000001Z", "%.f", ".000000001"},
        {"2023-05-01T10:20:30Z", "%.3f|%.6f|%.9f", ".000|.000000|.000000000"},
        {"2023-05-01T10:20:30.987654321Z", "%.3f|%.6f", ".987|.987654"},
        {"2023-05-01T10:20:30Z", "%+", "2023-05-01T10:20:30+00:00"},
        {"2023-05-01T10:20:30.25Z", "%+", "2023-05-01T10:20:30.250+00:00"},
    });
}

TEST(DateFormat, HoursAroundNoonAndMidnight) {
    run_cases({
        {"2023-05-01T00:30:00Z", "%H %k %I %l %P %p", "00  0 12 12 am AM"},
        {"2023-05-01T11:59:59Z", "%I %P %r", "11 am 11:59:59 AM"},
        {"2023-05-01T12:00:00Z", "%H %I %l %P %p", "12 12 12 pm PM"},
        {"2023-05-01T13:07:00Z", "%H %k %I %l %P", "13 13 01  1 pm"},
        {"2023-05-01T23:59:59Z", "%I:%M:%S %p", "11:59:59 PM"},
    });
}

// Week numbers and ISO week-based years at the turns of the year.
TEST(DateFormat, WeeksAndOrdinals) {
    const std::string pattern = "%a %A %w %u %U %W %G %g %V %j %b %B %y %C";
    // 2024-12-30 is a Monday with 364 days before it: %U is (364+7-1)/7 = 52 and %W is (364+7-0)/7
    // = 53. Its ISO week has its Thursday on 2025-01-02, so %G and %V give 2025 and 01. In the
    // other direction, Sunday 2027-01-03 still belongs to week 53 of 2026, because that week's
    // Thursday is 2026-12-31.
    run_cases({
        {"2023-05-01", pattern, "Mon Monday 1 1 18 18 2023 23 18 121 May May 23 20"},
        {"2021-01-01", pattern, "Fri Friday 5 5 00 00 2020 20 53 001 Jan January 21 20"},
        {"2020-12-31", pattern, "Thu Thursday 4 4 52 52 2020 20 53 366 Dec December 20 20"},
        {"2024-12-30", pattern, "Mon Monday 1 1 52 53 2025 25 01 365 Dec December 24 20"},
        {"2027-01-03", pattern, "Sun Sunday 0 7 01 00 2026 26 53 003 Jan January 27 20"},
        {"2016-01-03", pattern, "Sun Sunday 0 7 01 00 2015 15 53 003 Jan January 16 20"},
        {"2015-12-31", pattern, "Thu Thursday 4 4 52 52 2015 15 53 365 Dec December 15 20"},
        {"2000-02-29", pattern, "Tue Tuesday 2 2 09 09 2000 00 09 060 Feb February 00 20"},
        {"1969-12-31", pattern, "Wed Wednesday 3 3 52 52 1970 70 01 365 Dec December 69 19"},
    });
}

TEST(DateFormat, EveryMonthAndWeekdayName) {
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        std::string input = (m < 10 ? "2023-0" : "2023-") + std::to_string(m) + "-01";
        // The short name must be the first three letters of the full one; the two-argument string
        // constructor takes just those. "May" has exactly three, so both forms agree.
        run_cases({{input, "%B|%b", std::string(months[m - 1]) + "|" + std::string(months[m - 1], 3)}});
    }
    // 2023-01-01 is a Sunday.
    const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Days 1 to 7 cover one whole week starting on Sunday, and d + 1 stays a single digit, which
    // the fixed "0" in the date relies on.
    for (int d = 0; d < 7; ++d) {
        std::string input = "2023-01-0" + std::to_string(d + 1);
        run_cases({{input, "%A|%a", std::string(days[d]) + "|" + std::string(days[d], 3)}});
    }
}

// Years outside 0..9999 carry an explicit sign in %Y and %G.
TEST(DateFormat, YearsOutsideFourDigits) {
    struct TimestampCase {
        std::int64_t seconds;
        std::string pattern;
        std::string expected;
    };
    // The first two rows sit one second apart across the end of year 9999. Century and short year
    // use floor division: year -1 splits into -1 * 100 + 99, so %C is -1 and %y is 99. The sign
    // counts towards the padded width, making "-0001" and "   -1" both five characters. Year 0
    // takes no sign. That Friday, 1 January, falls in the last ISO week of the year before, hence
    // %G of -0002.
    const std::vector<TimestampCase> cases = {
        {253402300800, "%Y|%-Y|%C|%y|%F", "+10000|+10000|100|00|+10000-01-01"},
        {253402300799, "%Y %T", "9999 23:59:59"},
        {-62135596800, "%Y-%m-%d %a", "0001-01-01 Mon"},
        {-62167219200, "%Y|%C|%y", "0000|00|00"},
        {-62198755200, "%Y|%-Y|%_Y|%C|%y|%a|%G", "-0001|-1|   -1|-1|99|Fri|-0002"},
    };
    for (const auto& c : cases) {
        auto got = format_date(c.seconds, c.pattern);
        ASSERT_TRUE(got.has_value()) << c.seconds << ": " << got.error();
        EXPECT_EQ(*got, c.expected) << c.seconds << " with " << c.pattern;
    }
}

TEST(DateFormat, RefusesPatternsOutsideTheSet) {
    // The set mixes unknown letters, patterns that end in the middle of a conversion, modifiers on
    // conversions that take none, doubled modifiers and unsupported fraction widths such as %.2f.
    // A valid conversion before or after the bad one does not rescue the pattern.
    const std::vector<std::string> patterns = {
        "%Q",   "%q %Y", "%",     "abc%",  "%-",    "%_",    "%0",   "%-a",  "%_B",  "%0D",
        "%-+",  "%-c",   "%-%",   "%-t",   "%-.f",  "%-Z",   "%_z",  "%.",   "%.2f", "%.3",
        "%.g",  "%:",    "%:y",   "%::z",  "%3f",   "%6f",   "%E",   "%EY",  "%Oe",  "%#z",
        "%i",   "%L",    "%N",    "%--d",  "%-_d",  "%Y-%m-%d %J",
    };
    for (const std::string& pattern : patterns) {
        auto got = format_date(std::int64_t{0}, pattern);
        ASSERT_FALSE(got.has_value()) << pattern << " gave " << *got;
        // The message quotes the whole pattern, not just the conversion that failed.
        EXPECT_EQ(got.error(), "Invalid date format `" + pattern + "`");
    }
}

// A timestamp given without a time zone has no offset or zone name to print.
TEST(DateFormat, ZoneConversionsNeedAZone) {
    // %+ belongs here because its text ends with the offset.
    for (const std::string written : {"%Z", "%z", "%:z", "%+"}) {
        auto got = format_date(std::int64_t{0}, "%Y " + written);
        ASSERT_FALSE(got.has_value()) << written;
        // Only the conversion is quoted, without the "%Y " before it, unlike the message for an
        // invalid pattern.
        EXPECT_EQ(got.error(), "Date format `" + written +
                                   "` needs a time zone, but the timestamp was given without one");
    }
    // Everything else works for such a timestamp, %s included.
    auto got = format_date(std::int64_t{86'399}, "%c|%s|%.f|%r");
    ASSERT_TRUE(got.has_value()) << got.error();
    // 86399 is 23 * 3600 + 59 * 60 + 59, the last second of the first day. The empty text between
    // two bars is %.f for a whole second.
    EXPECT_EQ(*got, "Thu Jan  1 23:59:59 1970|86399||11:59:59 PM");
}

// A hand-built DateTime outside the calendar is refused instead of formatted.
TEST(DateFormat, RefusesInvalidDateTimes) {
    auto pattern = temra::date::parse_format("%F");
    ASSERT_TRUE(pattern.has_value());
    // The second member is tried just below zero and at 86'400'000'000'000, the nanoseconds in a
    // day, so its last valid value is one less. format has to check this itself, since no reader
    // has vetted these values.
    for (const temra::date::DateTime& when :
         {temra::date::DateTime{20'000'000, 0, {}}, temra::date::DateTime{0, -1, {}},
          temra::date::DateTime{0, 86'400'000'000'000, {}}}) {
        auto got = temra::date::format(when, *pattern);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), "invalid or out-of-range datetime");
    }
}

}  // namespace
