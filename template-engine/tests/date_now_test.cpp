// The current-time texts of the `now` function.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>
#include <string>

#include <date/tz.h>

#include "template-engine/src/date/now.hpp"
#include "template-engine/src/date/zone.hpp"

namespace {

using std::chrono::nanoseconds;
using std::chrono::sys_time;

// Fixed nanosecond counts are turned into time points and checked against exact RFC 3339 text,
// while the live clock is checked only by bounds and by shape. The local zone is then steered
// through the TZ environment variable, which belongs to the whole process, so each change is
// wrapped in a ScopedTz that puts the old value back.
sys_time<nanoseconds> at(std::int64_t ns) { return sys_time<nanoseconds>{nanoseconds{ns}}; }

TEST(DateNow, Rfc3339TextOfFixedInstants) {
    struct Case {
        std::int64_t ns;
        const char* zone;  // null: UTC
        std::string expected;
    };
    // Seconds are rounded down, so -1 ns is second -1 plus 999'999'999 ns. For the smallest count
    // that gives second -9'223'372'037 plus 145'224'192 ns; turning those seconds back into 64-bit
    // nanoseconds would overflow. Tokyo's old offset of 9:18:59 moves the clock in full but prints
    // as +09:18.
    const Case cases[] = {
        {0, nullptr, "1970-01-01T00:00:00+00:00"},
        {1'500'000'000, nullptr, "1970-01-01T00:00:01.500+00:00"},
        {1'000, nullptr, "1970-01-01T00:00:00.000001+00:00"},
        {1, nullptr, "1970-01-01T00:00:00.000000001+00:00"},
        {-1, nullptr, "1969-12-31T23:59:59.999999999+00:00"},
        {1'709'256'615'123'000'000, "Asia/Shanghai", "2024-03-01T09:30:15.123+08:00"},
        {1'709'256'615'000'000'000, "America/Sao_Paulo", "2024-02-29T22:30:15-03:00"},
        {1'709'256'615'000'000'000, "UTC", "2024-03-01T01:30:15+00:00"},
        // The ends of the nanosecond clock: splitting them into seconds and nanoseconds
        // must not overflow.
        {std::numeric_limits<std::int64_t>::min(), nullptr, "1677-09-21T00:12:43.145224192+00:00"},
        {std::numeric_limits<std::int64_t>::max(), nullptr, "2262-04-11T23:47:16.854775807+00:00"},
        {std::numeric_limits<std::int64_t>::min(), "Asia/Tokyo", "1677-09-21T09:31:42.145224192+09:18"},
    };
    for (const Case& c : cases) {
        // The lookup result is dereferenced unchecked, so a zone named in the table must exist in
        // the database.
        const ::date::time_zone* zone = c.zone ? *temra::date::find_zone(c.zone) : nullptr;
        EXPECT_EQ(temra::date::rfc3339_text(at(c.ns), zone), c.expected) << c.ns;
    }
}

TEST(DateNow, CurrentTime) {
    using namespace std::chrono;
    std::int64_t before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t stamp = temra::date::now_timestamp();
    std::int64_t after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // Both bounds are inclusive because all three readings usually fall in the same second.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);

    // The fraction is absent or has 3, 6 or 9 digits, and the offset is numeric, so a "Z" ending
    // would not match.
    const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?[+-]\d{2}:\d{2})");
    std::string utc = temra::date::now_text(true);
    EXPECT_TRUE(std::regex_match(utc, form)) << utc;
    EXPECT_TRUE(utc.ends_with("+00:00")) << utc;
    std::string local = temra::date::now_text(false);
    EXPECT_TRUE(std::regex_match(local, form)) << local;
}

// Restores TZ as it was when the test ends.
class ScopedTz {
public:
    explicit ScopedTz(const char* value) {
        // The text is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", value, 1);
    }
    ~ScopedTz() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }

private:
    // Empty means TZ was not set, which differs from set to an empty text; the destructor then
    // removes the variable.
    std::optional<std::string> saved_;
};

TEST(DateNow, TzVariableNamesTheLocalZone) {
    {
        ScopedTz tz("Asia/Tokyo");
        // The name must follow each change of TZ within one process, so it cannot be cached at
        // first use.
        EXPECT_EQ(temra::date::local_zone_name(), "Asia/Tokyo");
        EXPECT_TRUE(temra::date::now_text(false).ends_with("+09:00"));
    }
    {
        // The leading colon is a form POSIX allows and is not part of the name.
        ScopedTz tz(":America/Sao_Paulo");
        EXPECT_EQ(temra::date::local_zone_name(), "America/Sao_Paulo");
    }
    {
        // A value that names no database zone leaves the system setting in charge.
        ScopedTz tz("Nowhere/Zone");
        // The fallback depends on the machine, so only its difference from the bad name and its
        // not being empty can be checked.
        EXPECT_NE(temra::date::local_zone_name(), "Nowhere/Zone");
        EXPECT_FALSE(temra::date::local_zone_name().empty());
    }
}

TEST(DateNow, LocalZoneHasAName) {
    std::string name = temra::date::local_zone_name();
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(temra::date::find_zone(name).has_value()) << name;
}

}  // namespace
