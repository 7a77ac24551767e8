// The `date` filter routine called directly: value + format/timezone -> text or exact
// error, for timestamps, RFC 3339, naive and date-only strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template-engine/src/builtins/filter_date.hpp"
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using namespace builtins_test;
using temra::builtins::filters::common::date;

// Formats timestamps and date strings through the date filter and compares the text or exact
// error. Each row goes through run, which parses the value and arguments, calls date and reduces
// the result to plain text without JSON quotes. The rows of a table run in order on one thread,
// and the test of repeated patterns and zones depends on that, because the filter remembers its
// last pattern and zone between calls.
struct Case {
    std::string value;     // JSON text
    std::string args;      // JSON object text
    std::string expected;  // the formatted text, or "error: " and the message
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Takes three outcomes apart: a string is compared as it is, a value of another type gets
        // a prefix so that it can't pass for a formatted date, and a failure gives its message.
        auto got = date(json(c.value), args(c.args));
        std::string text = got ? (got->is_string() ? got->get<std::string>() : "not a string: " + got->dump())
                               : "error: " + got.error().display();
        EXPECT_EQ(text, c.expected) << c.value << " with " << c.args;
    }
}

TEST(BuiltinDateFilter, Timestamps) {
    // Integers are seconds since the epoch, shown in UTC unless a zone is given, so 0 is 08:00 in
    // Shanghai. The modifiers -, _ and 0 choose no padding, spaces or zeros. The ends of the
    // signed 64-bit range are accepted as integers but have no calendar date; one above the
    // maximum is reported as a float. A whole float such as 2.0 is refused too.
    run({
        {"0", "{}", "1970-01-01"},
        {"-1", "{}", "1969-12-31"},
        {"-1", R"({"format": "%F %T"})", "1969-12-31 23:59:59"},
        {"1700000000", R"({"format": "%Y-%m-%d %H:%M:%S"})", "2023-11-14 22:13:20"},
        {"0", R"({"format": "%Y-%m-%d %H:%M", "timezone": "Asia/Shanghai"})", "1970-01-01 08:00"},
        {"0", R"({"format": "%z %:z %Z", "timezone": "Asia/Shanghai"})", "+0800 +08:00 CST"},
        {"1688000000", R"({"format": "%H:%M %Z", "timezone": "Europe/Berlin"})", "02:53 CEST"},
        {"0", R"({"format": "%a %A %b %B %e %j %p %I %l %k"})", "Thu Thursday Jan January  1 001 AM 12 12  0"},
        {"0", R"({"format": "%-d|%_m|%0e"})", "1| 1|01"},
        {"0", R"({"format": "%s %% %t%n"})", "0 % \t\n"},
        {"9223372036854775807", "{}", "error: invalid or out-of-range datetime"},
        {"-9223372036854775808", "{}", "error: invalid or out-of-range datetime"},
        {"1.5", "{}", "error: Filter `date` was invoked on a float: 1.5"},
        {"2.0", "{}", "error: Filter `date` was invoked on a float: 2.0"},
        {"9223372036854775808", "{}", "error: Filter `date` was invoked on a float: 9223372036854775808"},
    });
    // A timestamp without a zone has no offset or zone name to print.
    for (const char* format : {"%z", "%:z", "%Z", "%+"}) {
        // Only failure is checked here, not its text; the last row of the test of patterns and
        // zones in turn pins the message for %Z. The form %+ belongs in the list because it prints
        // an offset.
        auto got = date(json("0"), args(std::string(R"({"format": ")") + format + "\"}"));
        EXPECT_FALSE(got) << format << " gave " << (got ? got->dump() : "");
    }
}

TEST(BuiltinDateFilter, Rfc3339Strings) {
    // A zone argument converts the instant: 23:30 UTC is 08:30 the next day in Tokyo, so the date
    // moves on by one. Without the argument the string's own offset is kept, as the +0800 row
    // shows.
    run({
        {R"("2023-05-01T23:30:00+00:00")", R"({"timezone": "Asia/Tokyo"})", "2023-05-02"},
        {R"("2023-05-01T23:30:00+00:00")", "{}", "2023-05-01"},
        {R"("2023-05-01T10:20:30+08:00")", R"({"format": "%F %T %z"})", "2023-05-01 10:20:30 +0800"},
        {R"("2023-05-01T10:20:30Z")", R"({"format": "%+", "timezone": "America/New_York"})",
         "2023-05-01T06:20:30-04:00"},
        {R"("2023-05-01T10:20:30.250Z")", R"({"format": "%S%.f %.3f"})", "30.250 .250"},
    });
}

TEST(BuiltinDateFilter, NaiveAndDateOnlyStrings) {
    // A string without an offset is taken as UTC and the timezone argument doesn't shift it, so
    // 23:30 stays on the same day for Tokyo, unlike the same time written with +00:00. A capital T
    // in the text decides which error is given: "2023-05-01 10:00:00" has none and is reported as
    // a bad date, while "2023-05-01Tnoon" is reported as a bad datetime.
    run({
        {R"("2023-05-01T23:30:00")", R"({"timezone": "Asia/Tokyo"})", "2023-05-01"},
        {R"("2023-05-01T23:30:00")", R"({"format": "%H:%M %:z %Z"})", "23:30 +00:00 UTC"},
        {R"("2023-05-01")", "{}", "2023-05-01"},
        {R"("2023-05-01")", R"({"format": "%z"})", "+0000"},
        {R"("2023-05-01")", R"({"format": "%F %T %Z", "timezone": "Asia/Tokyo"})", "2023-05-01 00:00:00 UTC"},
        {R"("2023-05-01 10:00:00")", "{}", R"(error: Error parsing `"2023-05-01 10:00:00"` as YYYY-MM-DD date)"},
        {R"("yesterday")", "{}", R"(error: Error parsing `"yesterday"` as YYYY-MM-DD date)"},
        {R"("2023-02-30")", "{}", R"(error: Error parsing `"2023-02-30"` as YYYY-MM-DD date)"},
        {R"("2023-05-01Tnoon")", "{}", R"(error: Error parsing `"2023-05-01Tnoon"` as rfc3339 date or naive datetime)"},
        {R"("a\"bT")", "{}", R"(error: Error parsing `"a\"bT"` as rfc3339 date or naive datetime)"},
    });
}

// Each thread keeps its last compiled pattern and its last zone: repeats, switches and
// failures between them give what a fresh look-up gives.
TEST(BuiltinDateFilter, PatternsAndZonesInTurn) {
    // Keep this order, since each row tests what the one before left behind. A valid pattern must
    // still work after %Q failed, a trailing space makes a different pattern, and Tokyo must still
    // resolve after a misspelled zone. The last row gives no zone and must not inherit Paris from
    // the row above it.
    run({
        {"0", R"({"format": "%d.%m"})", "01.01"},
        {"86400", R"({"format": "%d.%m"})", "02.01"},
        {"0", R"({"format": "%d.%m%Q"})", "error: Invalid date format `%d.%m%Q`"},
        {"86400", R"({"format": "%d.%m"})", "02.01"},
        {"86400", R"({"format": "%d.%m "})", "02.01 "},
        {"86400", "{}", "1970-01-02"},
        {"86400", R"({"format": "%d.%m"})", "02.01"},
        {"0", R"({"format": "%H %Z", "timezone": "Asia/Tokyo"})", "09 JST"},
        {"0", R"({"format": "%H %Z", "timezone": "Asia/Tokyo"})", "09 JST"},
        {"0", R"({"format": "%H %Z", "timezone": "Asia/Tokyoo"})", "error: Error parsing `Asia/Tokyoo` as a timezone"},
        {"0", R"({"format": "%H %Z", "timezone": "Asia/Tokyo"})", "09 JST"},
        {"0", R"({"format": "%H %Z", "timezone": "Europe/Paris"})", "01 CET"},
        {"0", R"({"format": "%H %Z"})", "error: Date format `%Z` needs a time zone, but the timestamp was given without one"},
    });
}

TEST(BuiltinDateFilter, ArgumentAndValueErrorsInOrder) {
    // Errors come in a fixed order: format, then timezone, then value. The string "bad" is no date
    // either, but the unknown zone is reported first. Zone names are case-sensitive. A value of
    // the wrong type is described by its kind, as in Bool(true), whereas wrong arguments are
    // quoted as JSON.
    run({
        {"0", R"({"format": 1})",
         "error: Filter `date` received an incorrect type for arg `format`: got `1` but expected a String"},
        {"0", R"({"format": "%Q"})", "error: Invalid date format `%Q`"},
        // The pattern is checked before the zone and the value.
        {"null", R"({"format": "%Y %Q", "timezone": "nowhere"})", "error: Invalid date format `%Y %Q`"},
        {"0", R"({"format": "%"})", "error: Invalid date format `%`"},
        {"0", R"({"timezone": 8})",
         "error: Filter `date` received an incorrect type for arg `timezone`: got `8` but expected a String"},
        {"0", R"({"timezone": "asia/shanghai"})", "error: Error parsing `asia/shanghai` as a timezone"},
        {"\"bad\"", R"({"timezone": "Mars/Base"})", "error: Error parsing `Mars/Base` as a timezone"},
        {"null", "{}", "error: Filter `date` received an incorrect type for arg `value`: got `Null` but expected i64|u64|String"},
        {"true", "{}",
         "error: Filter `date` received an incorrect type for arg `value`: got `Bool(true)` but expected i64|u64|String"},
        {R"([1, "a"])", "{}",
         R"(error: Filter `date` received an incorrect type for arg `value`: got `Array [Number(1), String("a")]` but expected i64|u64|String)"},
        {R"({"k": 1.5})", "{}",
         R"(error: Filter `date` received an incorrect type for arg `value`: got `Object {"k": Number(1.5)}` but expected i64|u64|String)"},
        // Unnamed and "__" entries are not read.
        {"0", R"({"__": "%Y", "__lang": "en"})", "1970-01-01"},
    });
}

}  // namespace
