/*
 * Loads YAML files through load_config and load_theme_config and checks the records they publish
 * in two global slots, PROJECT_CONFIG and THEME_CONFIG. A good load puts a new record in its slot,
 * and load() on the slot hands out a snapshot of it, or something false while the slot is empty. A
 * failed load returns an error chain and leaves the slot alone. The fixture class empties both
 * slots before a test starts, so a slot that is still empty at the end shows that nothing was
 * stored.
 */
#include <gtest/gtest.h>

#include <thread>

#include "sorvik-publish/tests/config_test_support.hpp"

namespace {

using config_test::ConfigTest;
using config_test::fixture;
using nlohmann::json;

TEST_F(ConfigTest, LoadsBothValidFiles) {
    ASSERT_TRUE(config::load_config(fixture("valid/sorvik.yaml")));
    ASSERT_TRUE(config::load_theme_config(fixture("valid/sorvik-theme.yaml")));

    auto site = config::PROJECT_CONFIG.load();
    ASSERT_TRUE(site);
    // A braced list becomes a JSON object only if every element is a pair led by a string, so
    // {"home", "blog"} is an array while the one-pair list around "items" is an object.
    EXPECT_EQ(*site->cfg, json({{"title", "My Site"},
                                {"timezone", "Europe/Berlin"},
                                {"nav", {{"items", {"home", "blog"}}}},
                                {"count", 3u}}));
    // The size is asserted before indexing because operator[] on a vector does no bounds check.
    ASSERT_EQ(site->context->size(), 2u);
    const config::Location& blog = (*site->context)[0];
    EXPECT_EQ(blog.location, std::vector<std::string>{"/blog/"});
    EXPECT_FALSE(blog.theme);
    // Query values are text as written, whatever the scalar would type as.
    EXPECT_EQ(blog.qs, (config::QsMap{{"page", "2"}, {"sort", "date"}}));
    const config::Location& root = (*site->context)[1];
    // The extra parentheses stop the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(root.location, (std::vector<std::string>{"/", "/docs/"}));
    EXPECT_EQ(root.theme, "plain");
    EXPECT_TRUE(root.qs.empty());
    EXPECT_EQ(*site->directory, (std::vector<config::DirContext>{{"post/", "/blog/{{slug}}.html"}}));

    auto theme = config::THEME_CONFIG.load();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->name, "aurora");
    EXPECT_EQ(theme->author, "Someone");
    EXPECT_EQ(theme->repository, "https://example.invalid/aurora");
    EXPECT_EQ(theme->demo, "https://demo.example.invalid");
    EXPECT_EQ(*theme->screenshots, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(*theme->cfg, json({{"title", "Theme"}, {"color", "blue"}}));
    ASSERT_EQ(theme->context->size(), 1u);
    EXPECT_EQ(*theme->directory, (std::vector<config::DirContext>{{"post/news/", "/news/{{year}}/{{slug}}.html"}}));
}

TEST_F(ConfigTest, EmptySiteFilesAndNullSectionsLoadAsNoSettings) {
    for (const char* name : {"errors/empty.yaml", "errors/comments.yaml", "errors/cfg_empty.yaml",
                             "errors/cfg_null.yaml"}) {
        // Without this reset, a load that stored nothing could pass on the record left by the
        // previous file.
        config::PROJECT_CONFIG.reset();
        auto r = config::load_config(fixture(name));
        ASSERT_TRUE(r) << name << ": " << r.error().to_string();
        auto site = config::PROJECT_CONFIG.load();
        // The record must exist even though its sections are unset: an empty file is a successful
        // load, which differs from an empty slot.
        ASSERT_TRUE(site) << name;
        EXPECT_FALSE(site->cfg) << name;
        EXPECT_FALSE(site->context) << name;
        EXPECT_FALSE(site->directory) << name;
    }
}

// One rejected file: theme selects the loader, and cause is the exact text expected beneath the
// general message in the error chain.
struct BadFile {
    const char* name;
    bool theme;
    const char* cause;
};

// A file can be good for one loader and bad for the other: empty.yaml loads as a site but fails as
// a theme, which requires a name. top_level_list.yaml fails in both, and the cause names the
// struct being read.
TEST_F(ConfigTest, ParseErrorsCarryTheReadersCause) {
    const BadFile cases[] = {
        {"errors/empty.yaml", true, "missing field `name`"},
        {"errors/theme_missing_name_and_repository.yaml", true, "missing field `name` at line 1 column 1"},
        {"errors/theme_name_twice.yaml", true, "duplicate field `name` at line 2 column 1"},
        {"errors/theme_screenshots_text.yaml", true,
         "invalid type: string \"one.png\", expected a sequence at line 3 column 14"},
        {"errors/top_level_list.yaml", true, "invalid type: sequence, expected struct ThemeConfig at line 1 column 1"},
        {"errors/top_level_list.yaml", false,
         "invalid type: sequence, expected struct ProjectConfig at line 1 column 1"},
        {"errors/cfg_twice.yaml", false, "duplicate field `cfg` at line 3 column 1"},
        {"errors/cfg_number.yaml", false, "invalid type: integer `5`, expected a map at line 1 column 6"},
        {"errors/cfg_text.yaml", false, "invalid type: string \"some text\", expected a map at line 1 column 6"},
        {"errors/cfg_list.yaml", false, "invalid type: sequence, expected a map at line 2 column 3"},
        {"errors/cfg_duplicate_key.yaml", false, "duplicate entry with key \"a\" at line 1 column 13"},
        {"errors/two_documents.yaml", false,
         "deserializing from YAML containing more than one document is not supported"},
        {"errors/location_text.yaml", false,
         "invalid type: string \"/blog/\", expected a sequence at line 2 column 15"},
        {"errors/location_missing.yaml", false, "missing field `location` at line 2 column 5"},
        {"errors/dir_missing.yaml", false, "missing field `path` at line 2 column 5"},
    };
    for (const auto& c : cases) {
        auto r = c.theme ? config::load_theme_config(fixture(c.name)) : config::load_config(fixture(c.name));
        ASSERT_FALSE(r) << c.name;
        // The chain runs from the outermost message to the root cause, so comparing the whole
        // vector also rules out extra links in between.
        EXPECT_EQ(r.error().chain(), (std::vector<std::string>{"parse config file failed", c.cause})) << c.name;
    }
    auto syntax = config::load_config(fixture("errors/bad_syntax.yaml"));
    ASSERT_FALSE(syntax);
    ASSERT_EQ(syntax.error().chain().size(), 2u);
    EXPECT_EQ(syntax.error().message(), "parse config file failed");
    EXPECT_NE(syntax.error().root_cause().find("at line 1 column"), std::string::npos)
        << syntax.error().root_cause();
    EXPECT_FALSE(config::PROJECT_CONFIG.load());
    EXPECT_FALSE(config::THEME_CONFIG.load());
}

// A file that cannot be read fails before parsing, so its error is the bare cause without "parse
// config file failed" in front.
TEST_F(ConfigTest, ReadErrorsAreReturnedUnchanged) {
    auto missing = config::load_config(dir_ / "absent.yaml");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), std::make_error_code(std::errc::no_such_file_or_directory).message());
    auto not_utf8 = config::load_theme_config(fixture("errors/invalid_utf8.yaml"));
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().to_string(), "stream did not contain valid UTF-8");
    auto directory = config::load_config(dir_);
    ASSERT_FALSE(directory);
    // The text for a directory is not pinned down, only that it is a single link like the other
    // read errors.
    EXPECT_EQ(directory.error().chain().size(), 1u);
    EXPECT_FALSE(config::PROJECT_CONFIG.load());
    EXPECT_FALSE(config::THEME_CONFIG.load());
}

TEST_F(ConfigTest, FailedReloadKeepsThePreviousRecord) {
    auto site_path = write("sorvik.yaml", "cfg: {timezone: Europe/Paris}\n");
    auto theme_path = write("sorvik-theme.yaml", "name: t\nrepository: r\ncfg: {color: red}\n");
    ASSERT_TRUE(config::load_config(site_path));
    ASSERT_TRUE(config::load_theme_config(theme_path));
    auto site_before = config::PROJECT_CONFIG.load();
    auto theme_before = config::THEME_CONFIG.load();

    // A syntax error, then a deleted file: neither slot changes, the lookups keep answering.
    write("sorvik.yaml", "cfg: {timezone: [\n");
    // This is valid YAML without the required name, so the two reloads cover a syntax error on one
    // side and a missing field on the other.
    write("sorvik-theme.yaml", "repository: r\n");
    EXPECT_FALSE(config::load_config(site_path));
    EXPECT_FALSE(config::load_theme_config(theme_path));
    std::filesystem::remove(site_path);
    std::filesystem::remove(theme_path);
    EXPECT_FALSE(config::load_config(site_path));
    EXPECT_FALSE(config::load_theme_config(theme_path));
    // This compares what load() returns with the earlier snapshot, so it covers the record as a
    // whole and not just the settings looked up below.
    EXPECT_EQ(config::PROJECT_CONFIG.load(), site_before);
    EXPECT_EQ(config::THEME_CONFIG.load(), theme_before);
    EXPECT_EQ(config::get_timezone(), "Europe/Paris");
    // The effective settings join both slots: timezone comes from the site record and color from
    // the theme record.
    EXPECT_EQ(config::get_cfg(), json({{"timezone", "Europe/Paris"}, {"color", "red"}}));

    // A good reload replaces the record; a snapshot taken before stays intact.
    write("sorvik.yaml", "cfg: {timezone: UTC}\n");
    ASSERT_TRUE(config::load_config(site_path));
    EXPECT_EQ(config::get_timezone(), "UTC");
    EXPECT_EQ((*site_before->cfg)["timezone"], "Europe/Paris");
}

// Both files keep g equal to h, so a reader that finds 1 beside 2 has seen a mix of two records.
TEST_F(ConfigTest, ReadersNeverSeeAPartialRecord) {
    auto first = write("first.yaml", "cfg: {g: 1, h: 1}\n");
    auto second = write("second.yaml", "cfg: {g: 2, h: 2}\n");
    // A record is in place before the readers start, so they have g and h to compare from their
    // first pass.
    ASSERT_TRUE(config::load_config(first));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done.load()) {
                // Both values come from one get_cfg call. Two calls could fall on either side of a
                // reload and differ without any record being torn.
                json cfg = config::get_cfg();
                if (cfg["g"] != cfg["h"]) ++torn;
            }
        });
    int failed_loads = 0;
    // Even steps load second and odd steps load first, so every load changes the values. Failures
    // are counted instead of asserted, because returning early would destroy running threads and
    // terminate the process.
    for (int i = 0; i < 200; ++i) failed_loads += !config::load_config(i % 2 ? first : second);
    // The flag must be set before joining, or the readers would loop forever. They hold references
    // to done and torn, so they have to end before this scope does.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(failed_loads, 0);
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
