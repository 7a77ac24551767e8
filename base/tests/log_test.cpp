/*
 * Checks the two pure parts of logging, turning an event into a coloured line and choosing a level
 * for a target, by comparing returned values without installing a logger. The format tests feed
 * fixed times through at() and compare whole strings, so a changed space or colour code fails
 * them. The filter tests parse a directive list and then ask for the level of single targets.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "base/src/log_filter.hpp"
#include "base/src/log_format.hpp"

namespace {

using utils::log::Filter;
using utils::log::Level;

// Takes microseconds since the Unix epoch, the finest step the printed time shows.
std::chrono::system_clock::time_point at(int64_t unix_us) {
    return std::chrono::system_clock::time_point(std::chrono::microseconds(unix_us));
}

// Level names are right-aligned to five characters, hence the extra space before WARN and INFO;
// only the name and its colour differ between the rows.
TEST(LogFormat, LinesAreByteExactWithColours) {
    // 2024-01-31T08:15:00.123456Z
    auto t = at(1706688900123456);
    struct Case {
        Level level;
        const char* expected;
    } cases[] = {
        {Level::Error,
         "\x1b[2m2024-01-31T08:15:00.123456Z\x1b[0m \x1b[31mERROR\x1b[0m \x1b[2msorvik_publish\x1b[0m\x1b[2m:\x1b[0m boom\n"},
        {Level::Warn,
         "\x1b[2m2024-01-31T08:15:00.123456Z\x1b[0m \x1b[33m WARN\x1b[0m \x1b[2msorvik_publish\x1b[0m\x1b[2m:\x1b[0m boom\n"},
        {Level::Info,
         "\x1b[2m2024-01-31T08:15:00.123456Z\x1b[0m \x1b[32m INFO\x1b[0m \x1b[2msorvik_publish\x1b[0m\x1b[2m:\x1b[0m boom\n"},
        {Level::Debug,
         "\x1b[2m2024-01-31T08:15:00.123456Z\x1b[0m \x1b[34mDEBUG\x1b[0m \x1b[2msorvik_publish\x1b[0m\x1b[2m:\x1b[0m boom\n"},
        {Level::Trace,
         "\x1b[2m2024-01-31T08:15:00.123456Z\x1b[0m \x1b[35mTRACE\x1b[0m \x1b[2msorvik_publish\x1b[0m\x1b[2m:\x1b[0m boom\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::log::format_line(t, c.level, "sorvik_publish", "boom"), c.expected);
}

TEST(LogFormat, TimeKeepsSixDigitsAndTruncates) {
    EXPECT_EQ(utils::log::format_time(at(0)), "1970-01-01T00:00:00.000000Z");
    EXPECT_EQ(utils::log::format_time(at(951782400000001)), "2000-02-29T00:00:00.000001Z");
    // 999 ns more must still print .123456, as rounding would give .123457. The cast below brings
    // the sum back to the clock's own duration, which may be coarser than nanoseconds.
    auto with_nanos = at(1706688900123456) + std::chrono::nanoseconds(999);
    EXPECT_EQ(utils::log::format_time(std::chrono::time_point_cast<std::chrono::system_clock::duration>(with_nanos)),
              "2024-01-31T08:15:00.123456Z");
    // Within one second only the fraction moves; the next second moves the rest.
    EXPECT_EQ(utils::log::format_time(at(1706688900999999)), "2024-01-31T08:15:00.999999Z");
    EXPECT_EQ(utils::log::format_time(at(1706688901000000)), "2024-01-31T08:15:01.000000Z");
    EXPECT_EQ(utils::log::format_time(at(1706745599999999)), "2024-01-31T23:59:59.999999Z");
    // One microsecond after the time above, the second, minute, hour, day and month all roll over
    // together.
    EXPECT_EQ(utils::log::format_time(at(1706745600000000)), "2024-02-01T00:00:00.000000Z");
}

TEST(LogFilter, DefaultDirectives) {
    // The bare level is the default for targets that no named directive covers, such as hyper; a
    // named directive also covers its "::" sub-targets.
    auto f = Filter::parse("info,sorvik_publish=info");
    EXPECT_EQ(f.level_for("sorvik_publish"), Level::Info);
    EXPECT_EQ(f.level_for("sorvik_publish::preview"), Level::Info);
    EXPECT_EQ(f.level_for("hyper"), Level::Info);
    EXPECT_EQ(f.max_level(), Level::Info);
}

TEST(LogFilter, LongestMatchAndSubTargets) {
    // The target sorvik_publish::preview::watch is covered by both named directives, and the
    // longer name wins, giving Trace. The maximum is the most verbose level of the list, here
    // Trace, although the default is only warn.
    auto f = Filter::parse("warn,sorvik_publish=info,sorvik_publish::preview=trace");
    struct Case {
        const char* target;
        Level level;
    } cases[] = {
        {"sorvik_publish", Level::Info},
        {"sorvik_publish::theme", Level::Info},
        {"sorvik_publish::preview", Level::Trace},
        {"sorvik_publish::preview::watch", Level::Trace},
        // Not a "::" sub-target: only a textual prefix.
        {"sorvik_publish_extra", Level::Warn},
        {"sorvik_publish::previewer", Level::Info},
        {"other", Level::Warn},
    };
    for (const auto& c : cases) EXPECT_EQ(f.level_for(c.target), c.level) << c.target;
    EXPECT_EQ(f.max_level(), Level::Trace);
}

TEST(LogFilter, TargetsWithoutDefaultAreOff) {
    auto f = Filter::parse("sorvik_publish=debug");
    EXPECT_EQ(f.level_for("sorvik_publish::x"), Level::Debug);
    EXPECT_EQ(f.level_for("tpls"), Level::Off);
}

TEST(LogFilter, LevelNamesIgnoreCaseAndLaterDirectiveWins) {
    // Spaces around a directive are dropped, and the second a replaces the first even though error
    // is less verbose than trace.
    auto f = Filter::parse("DEBUG, a=Trace ,a=error");
    EXPECT_EQ(f.level_for("x"), Level::Debug);
    EXPECT_EQ(f.level_for("a"), Level::Error);
}

TEST(LogFilter, BadDirectivesAreSkippedWithWarning) {
    std::vector<std::string> warnings;
    auto f = Filter::parse("debug,sorvik_publish=loud,=info,a=b=c,,loud", &warnings);
    // The four warnings come in input order: unknown level, missing target, second equals sign,
    // and a bare word that is no level. The empty item between two commas gives none. ASSERT stops
    // the test before the indexing below could run past the end.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_TRUE(warnings[0].starts_with("ignoring `sorvik_publish=loud`: ")) << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("ignoring `=info`: ")) << warnings[1];
    EXPECT_TRUE(warnings[2].starts_with("ignoring `a=b=c`: ")) << warnings[2];
    EXPECT_TRUE(warnings[3].starts_with("ignoring `loud`: ")) << warnings[3];
    // The good directive still applies.
    EXPECT_EQ(f.level_for("sorvik_publish"), Level::Debug);
}

TEST(LogFilter, NoDirectivesKeepErrors) {
    auto f = Filter::parse("");
    EXPECT_EQ(f.level_for("sorvik_publish"), Level::Error);
}

}  // namespace
