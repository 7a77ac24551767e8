#include <thread>

#include <gtest/gtest.h>

#include "base/src/yaml/parse.hpp"
#include "sorvik-publish/src/config/kept_per_thread.hpp"
#include "sorvik-publish/tests/config_test_support.hpp"

namespace {

using config_test::ConfigTest;
using config_test::fixture;
using nlohmann::json;

void load_merge_fixtures() {
    ASSERT_TRUE(config::load_config(fixture("merge/sorvik.yaml")));
    ASSERT_TRUE(config::load_theme_config(fixture("merge/sorvik-theme.yaml")));
}

TEST_F(ConfigTest, NothingLoadedAnswersAsEmpty) {
    EXPECT_EQ(config::get_cfg(), json::object());
    EXPECT_FALSE(config::get_qs("/blog/x"));
    EXPECT_EQ(config::get_timezone(), "Asia/Chongqing");
    EXPECT_FALSE(config::get_dir_context("post/a.md"));
    EXPECT_FALSE(config::search_dir_by_url("/blog/"));
}

TEST_F(ConfigTest, SiteSettingsAreAMergePatchOverTheTheme) {
    load_merge_fixtures();
    // timezone: null in the site removes the key from the effective settings...
    EXPECT_EQ(config::get_cfg(), json({{"a", {{"x", 1u}, {"z", 3u}}}, {"b", {1u}}}));
    // ...while the time zone passes over the site's null to the theme's string.
    EXPECT_EQ(config::get_timezone(), "Asia/Tokyo");
}

TEST_F(ConfigTest, MergePatchEdgeCases) {
    // Site file without "cfg": the theme's settings as they are.
    load_theme("name: t\nrepository: r\ncfg: {a: {x: 1}, n: [null]}\n");
    load_site("context: []\n");
    EXPECT_EQ(config::get_cfg(), json({{"a", {{"x", 1u}}}, {"n", {nullptr}}}));

    // A site object replaces a theme value that is not an object; other values replace whole.
    load_site("cfg: {n: {k: 1}, a: 5}\n");
    EXPECT_EQ(config::get_cfg(), json({{"a", 5u}, {"n", {{"k", 1u}}}}));

    // Site without theme: nulls removed at every depth of objects, kept inside arrays.
    config::THEME_CONFIG.reset();
    load_site("cfg: {a: null, b: {c: null, d: {e: ~, f: 1}}, g: [null, {h: null}]}\n");
    EXPECT_EQ(config::get_cfg(), json({{"b", {{"d", {{"f", 1u}}}}}, {"g", {nullptr, {{"h", nullptr}}}}}));
}

TEST_F(ConfigTest, TimezoneFallsBackThroughNonStrings) {
    struct Case {
        const char* site;
        const char* theme;
        const char* expected;
    };
    const Case cases[] = {
        {"cfg: {timezone: Europe/Rome}", "cfg: {timezone: Asia/Tokyo}", "Europe/Rome"},
        {"cfg: {timezone: 5}", "cfg: {timezone: Asia/Tokyo}", "Asia/Tokyo"},
        {"cfg: {timezone: ''}", "cfg: {timezone: Asia/Tokyo}", ""},
        {"cfg: {other: 1}", "cfg: {timezone: [x]}", "Asia/Chongqing"},
        {"{}", "{}", "Asia/Chongqing"},
        {"cfg: {timezone: '123'}", "{}", "123"},
    };
    for (const auto& c : cases) {
        load_site(c.site);
        load_theme(std::string("name: t\nrepository: r\n") + (std::string(c.theme) == "{}" ? "" : c.theme));
        EXPECT_EQ(config::get_timezone(), c.expected) << c.site << " / " << c.theme;
    }
}

TEST_F(ConfigTest, SiteQueryParametersOverrideTheTheme) {
    load_merge_fixtures();
    // Theme /blog/ {a: 1, b: 1} and site / {a: 2}: the site wins for "a".
    EXPECT_EQ(config::get_qs("/blog/x"), (config::QsMap{{"a", "2"}, {"b", "1"}}));
    EXPECT_EQ(config::get_qs("/about"), (config::QsMap{{"a", "2"}}));
    // The theme name argument does not change the answer.
    EXPECT_EQ(config::get_qs("/blog/x", "other"), config::get_qs("/blog/x"));
    config::PROJECT_CONFIG.reset();
    EXPECT_FALSE(config::get_qs("/about"));
}

std::vector<config::Location> locations(const std::string& yaml) {
    std::string text = "context:\n" + yaml;
    auto parsed = config::parse_project_config(text);
    EXPECT_TRUE(parsed) << parsed.error().to_string();
    return parsed ? parsed->context.value_or(std::vector<config::Location>{}) : std::vector<config::Location>{};
}

TEST(ConfigLocations, MergeOrderOfOneList) {
    struct Case {
        const char* list;
        const char* path;
        std::optional<config::QsMap> expected;
    };
    const Case cases[] = {
        // The more specific prefix is merged later and wins.
        {"- {location: [/blog/], qs: {a: 2}}\n- {location: [/], qs: {a: 1, b: 1}}\n", "/blog/x",
         config::QsMap{{"a", "2"}, {"b", "1"}}},
        {"- {location: [/], qs: {a: 1, b: 1}}\n- {location: [/blog/], qs: {a: 2}}\n", "/blog/x",
         config::QsMap{{"a", "2"}, {"b", "1"}}},
        {"- {location: [/], qs: {a: 1, b: 1}}\n- {location: [/blog/], qs: {a: 2}}\n", "/about",
         config::QsMap{{"a", "1"}, {"b", "1"}}},
        // An entry is keyed by its first matching prefix, not its longest.
        {"- {location: [/, /blog/], qs: {a: 1}}\n- {location: [/b], qs: {a: 2}}\n", "/blog/x",
         config::QsMap{{"a", "2"}}},
        // Equal prefixes keep list order: the later entry wins.
        {"- {location: [/blog/], qs: {a: 1}}\n- {location: [/blog/], qs: {a: 2}}\n", "/blog/x",
         config::QsMap{{"a", "2"}}},
        // Prefixes are plain byte prefixes.
        {"- {location: [/blog], qs: {a: 1}}\n", "/blog-archive/x", config::QsMap{{"a", "1"}}},
        {"- {location: [''], qs: {a: 1}}\n", "/anything", config::QsMap{{"a", "1"}}},
        {"- {location: [/blog/x/y], qs: {a: 1}}\n", "/blog/x", std::nullopt},
        // Nothing rather than an empty map.
        {"- {location: [/], qs: {}}\n", "/x", std::nullopt},
        {"- {location: [], qs: {a: 1}}\n", "/x", std::nullopt},
    };
    for (const auto& c : cases) {
        auto list = locations(c.list);
        EXPECT_EQ(config::locations_to_qs(list, c.path), c.expected) << c.list << c.path;
    }
}

TEST(ConfigLocations, MatchGivesPrefixAndParameters) {
    auto list = locations("- {location: [/docs/, /, /blog/], qs: {k: v}}\n");
    ASSERT_EQ(list.size(), 1u);
    auto hit = list[0].get_qs("/blog/x");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, "/");
    EXPECT_EQ(&hit->second, &list[0].qs);
    EXPECT_FALSE(locations("- {location: [/a], qs: {}}\n")[0].get_qs("/"));
}

TEST_F(ConfigTest, DirectoryLookups) {
    load_merge_fixtures();
    // Site list first, first match in list order (post/ before post/blog/).
    EXPECT_EQ(config::get_dir_context("post/blog/a.md"),
              (config::DirContext{"post/", "/{{year}}/{{month}}/{{slug}}.html"}));
    // No site match: the theme's list.
    EXPECT_EQ(config::get_dir_context("pages/a.md"), (config::DirContext{"pages/", "/pages/{{slug}}.html"}));
    EXPECT_FALSE(config::get_dir_context("other/a.md"));

    // Same depth only: /blog/2024/{{slug}}.html has one "/" more than /blog/.
    EXPECT_EQ(config::search_dir_by_url("/blog/"), "post/blog/");
    EXPECT_EQ(config::search_dir_by_url("/blog/2024/"), "post/archive/");
    EXPECT_EQ(config::search_dir_by_url("/site-blog/"), "post/blog/");
    EXPECT_FALSE(config::search_dir_by_url("/nowhere/"));
}

// A pinned snapshot is what the thread's lookups read until the pin ends, whatever the
// slots hold meanwhile; pins nest, and other threads read the slots.
TEST_F(ConfigTest, PinnedSnapshotAnswersForItsThread) {
    load_site("cfg: {timezone: Asia/Tokyo, t: 1}\ncontext:\n  - {location: [/a/], qs: {k: v}}\n");
    const config::ConfigSnapshot first = config::ConfigSnapshot::load();
    load_site("cfg: {timezone: Europe/Paris, t: 2}\n");
    const config::ConfigSnapshot second = config::ConfigSnapshot::load();
    {
        const config::ConfigPin pin(first);
        EXPECT_EQ(config::get_timezone(), "Asia/Tokyo");
        EXPECT_EQ(config::get_cfg()["t"], 1);
        EXPECT_TRUE(config::get_qs("/a/x"));
        std::string other;
        std::thread([&] { other = config::get_timezone(); }).join();
        EXPECT_EQ(other, "Europe/Paris");
        {
            const config::ConfigPin inner(second);
            EXPECT_EQ(config::get_timezone(), "Europe/Paris");
            EXPECT_FALSE(config::get_qs("/a/x"));
        }
        EXPECT_EQ(config::get_timezone(), "Asia/Tokyo");
        config::PROJECT_CONFIG.reset();
        EXPECT_EQ(config::get_cfg()["t"], 1);
    }
    EXPECT_FALSE(config::ConfigPin::pinned());
    EXPECT_EQ(config::get_timezone(), "Asia/Chongqing");
}

// A kept value is worked out again exactly when either configuration is replaced.
TEST_F(ConfigTest, KeptPerThreadFollowsTheConfigurations) {
    int made = 0;
    auto cfg_of = [&](const config::ConfigSnapshot& now) {
        return config::kept_per_thread(now, [&made](const config::ConfigSnapshot& c) {
            ++made;
            return config::get_cfg(c);
        });
    };
    load_site("cfg: {t: 1}\n");
    EXPECT_EQ(cfg_of(config::ConfigSnapshot::load())["t"], 1);
    EXPECT_EQ(cfg_of(config::ConfigSnapshot::load())["t"], 1);
    EXPECT_EQ(made, 1);
    load_site("cfg: {t: 2}\n");
    EXPECT_EQ(cfg_of(config::ConfigSnapshot::load())["t"], 2);
    load_theme("name: t\nrepository: r\ncfg: {u: 3}\n");
    EXPECT_EQ(cfg_of(config::ConfigSnapshot::load()), json({{"t", 2}, {"u", 3}}));
    EXPECT_EQ(made, 3);
}

}  // namespace
