// Front-matter dates in each form and zone, and post URLs from their patterns.
#include "sorvik-publish/tests/posts_test_support.hpp"
#include "sorvik-publish/src/tpl_extend/md_url.hpp"
#include "sorvik-publish/src/tpl_extend/post_dates.hpp"

namespace {

using posts_test::PostsTest;

// Flattens the parsed time to a plain count of seconds, so that tables can list numbers and
// nullopt side by side. The zone is taken from the configuration in force at the time of the call.
std::optional<std::int64_t> parsed(std::string_view text) {
    auto when = tpl_extend::try_parse_datetime(text);
    if (!when) return std::nullopt;
    return when->time_since_epoch().count();
}

// No configuration is written here and the fixture has emptied the slots, which is what makes the
// default zone apply.
TEST_F(PostsTest, DatesInEveryFormInTheDefaultZone) {
    // Asia/Chongqing is UTC+8 all year.
    const std::int64_t midnight = 1709913600;  // 2024-03-09 00:00 local
    // 1709913600 + 28800 + 1800 = 1709944200, the same number that one row below passes in as
    // text.
    const std::int64_t half_past = midnight + 8 * 3600 + 30 * 60;
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    };
    // Offsets move the instant the other way: 08:30 at +00:00 is 8 hours after 08:30 at +08:00,
    // and at -0500 it is 13 hours after. Fractions of a second are dropped. Bare digits are taken
    // as seconds without scaling, so the 19-digit row returns its own value, but nine digits are
    // refused. Hour 24, 13:00 pm, trailing words and full-width digits make the whole text no
    // date.
    const std::vector<Case> cases = {
        {"2024-03-09", midnight},
        {"2024-03-09 08:30", half_past},
        {"2024-03-09 08:30:00", half_past},
        {"2024-03-09 08:30:00.123456789", half_past},
        {"2024-03-09  8:30 am", half_past},
        {"2024-03-09 08:30 pm", half_past + 12 * 3600},
        {"2024-03-09 08:30:00 +00:00", half_past + 8 * 3600},
        {"2024-03-09 08:30:00 UTC", half_past + 8 * 3600},
        {"2024-03-09 08:30:00-0500", half_past + 13 * 3600},
        {"2024-03-09 UTC", midnight + 8 * 3600},
        {"2024-03-09T08:30:00+08:00", half_past},
        {"2024-03-09T00:30:00Z", half_past},
        {"2024-03-09t00:30:00.5z", half_past},
        {"Sat, 09 Mar 2024 00:30:00 GMT", half_past},
        {"9 Mar 2024 08:30 +0800", half_past},
        {"2024/03/09 08:30", half_past},
        {"03/09/2024", midnight},
        {"2024.03.09", midnight},
        {"09.03.2024 08:30:00", half_past},
        {"2024-Mar-09", midnight},
        {"March 9, 2024 08:30", half_past},
        {"Mar 9 2024", midnight},
        {"2024年03月09日", midnight},
        {"2024年03月09日 08时30分00秒", half_past},
        {"1709944200", half_past},
        {"1709944200000000000", 1709944200000000000},
        // Not dates.
        {"170994420", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-03-09 24:00", std::nullopt},
        {"2024-03-09 13:00 pm", std::nullopt},
        {"08:30", std::nullopt},
        {"next tuesday", std::nullopt},
        {"", std::nullopt},
        {"2024-03-09 08:30 +08:00 junk", std::nullopt},
        {"２０２４-03-09", std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(parsed(k.text), k.expected) << k.text;
}

// site_config() is called twice, and parsed() follows the newest zone each time without any reload
// of posts.
TEST_F(PostsTest, DatesFollowTheConfiguredZoneAndItsClockChanges) {
    site_config("cfg:\n  timezone: America/New_York\n");
    EXPECT_EQ(parsed("2024-01-15"), 1705294800);          // EST, UTC-5
    EXPECT_EQ(parsed("2024-07-15"), 1721016000);          // EDT, UTC-4
    // On this day the clock goes from 02:00 to 03:00, so 02:30 never shows. The result is 07:00
    // UTC, the instant of the jump.
    EXPECT_EQ(parsed("2024-03-10 02:30"), 1710054000);    // skipped hour: the moment of the change
    // 01:30 comes twice this day. The first, still at UTC-4, is 05:30 UTC; the second would be
    // 3600 seconds later.
    EXPECT_EQ(parsed("2024-11-03 01:30"), 1730611800);    // repeated hour: the earlier instant
    EXPECT_EQ(parsed("2024-07-15T00:00:00Z"), 1721001600);  // an offset wins over the zone
    site_config("cfg:\n  timezone: Not/AZone\n");
    // An unknown zone refuses even text with its own offset, although the line above the change
    // shows that such text does not use the zone.
    EXPECT_EQ(parsed("2024-07-15T00:00:00Z"), std::nullopt);
}

// Each row builds one URL from the post's path, its slug, a fixed date and, in some rows, the link
// that led to it. The directory patterns are set once; the base prefix changes from row to row.
TEST_F(PostsTest, PostUrlsFromPatternsAndLinks) {
    site_config(
        "cfg:\n  timezone: Asia/Tokyo\n"
        "directory:\n"
        "  - {path: /blog/, url: \"{{year}}/{{month}}/{{day}}/{{slug}}.html\"}\n"
        "  - {path: /dated/, url: \"{{year}}/{{month}}/{{slug}}/\"}\n"
        "  - {path: /abs/, url: \"/{{slug}}.html\"}\n"
        "  - {path: /q/, url: \"{{slug}}.html?from=q#x\"}\n"
        "  - {path: /slugged/, url: \"x/{{slug}}.html\"}\n");
    // Chosen so that the zone is visible: 15:00 UTC on 1 January would give /2024/01/01/ if the
    // configured zone were ignored.
    const std::int64_t jan2 = 1704121200;  // 2024-01-02 00:00 in Tokyo, still 01-01 in UTC
    // The link texts have no scheme, so one is put in front to make them parse as URLs. A text
    // that fails to parse would be dereferenced unchecked, so rows must hold parsable links.
    auto link = [](std::string_view text) { return *utils::url::parse(std::string("sorvik:") + std::string(text)); };
    struct Case {
        std::string path, slug, base;
        // With a link, the post's path is added as the "path" parameter, followed by the link's
        // own query, written afresh: "k=x%20y+z&e" becomes "k=x+y+z&e=". The link's fragment is
        // turned into a slug and replaces one from the pattern.
        std::optional<std::string> link;
        std::string expected;
    };
    // A directory without a pattern gets "/slug.html". Dot segments are resolved before encoding,
    // so in "a b/../中" only the last part is left.
    const std::vector<Case> cases = {
        {"/blog/a.md", "hello", "", std::nullopt, "/2024/01/02/hello.html"},
        {"/dated/a.md", "hello-world", "", std::nullopt, "/2024/01/hello-world/"},
        {"/abs/a.md", "hello", "", std::nullopt, "/hello.html"},
        {"/other/a.md", "hello", "", std::nullopt, "/hello.html"},
        {"/abs/a.md", "hello", "/docs/", std::nullopt, "/docs/hello.html"},
        {"/other/a.md", "a b/../中", "", std::nullopt, "/%E4%B8%AD.html"},
        // A placeholder brought in by the slug is filled by the later steps.
        {"/slugged/a.md", "{{year}}", "", std::nullopt, "/x/2024.html"},
        {"/notes/a.md", "hello-world", "docs", std::string("a.md?x=1#Part Two"),
         "/docs/hello-world.html?path=%2Fnotes%2Fa.md&x=1#part-two"},
        {"/notes/a b.md", "s", "", std::string("a.md?k=x%20y+z&e"), "/s.html?path=%2Fnotes%2Fa+b.md&k=x+y+z&e="},
        {"/notes/a.md", "s", "", std::string("a.md#"), "/s.html?path=%2Fnotes%2Fa.md#"},
        {"/q/a.md", "s", "", std::string("a.md#%E4%B8%AD%20T"), "/s.html?from=q&path=%2Fq%2Fa.md#zhong-t"},
    };
    for (const auto& k : cases) {
        // Set for each row, even when empty, because the slot would otherwise keep the prefix of
        // the row before.
        base_prefix(k.base);
        // Declared outside the if so that it outlives the md_url() call, which receives a pointer
        // to it.
        std::optional<utils::url::Url> parsed_link;
        if (k.link) parsed_link = link(*k.link);
        auto got = extend::md_url(k.path, k.slug, jan2, parsed_link ? &*parsed_link : nullptr);
        EXPECT_EQ(got.value_or("(none)"), k.expected) << k.path << " " << k.slug;
    }
    // Without published serve settings there is no base prefix; a date with no
    // calendar year gives nothing.
    tpl_extend::SERVE_ARGS.reset();
    EXPECT_EQ(extend::md_url("/abs/a.md", "s", jan2, nullptr), "/s.html");
    // The date is checked even though the /abs/ pattern uses no part of it.
    EXPECT_EQ(extend::md_url("/abs/a.md", "s", INT64_MAX, nullptr), std::nullopt);
}

}  // namespace
