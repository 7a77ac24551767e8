/*
 * Checks how one set of serve options is turned into URL prefixes and directories. The prefix
 * tests are pure text work, while the directory tests build a small tree in a scratch workspace
 * and call the getters relative to it. Three outcomes are told apart: a path, no value for an
 * optional directory that is missing, and an ERROR line with exit code 1 for a required one. The
 * last kind ends the process, so those calls run in death-test children. Tests start from the same
 * default options and change only what they are about.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "sorvik-publish/src/config/serve_args.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

using config::ServeArgs;
namespace fs = std::filesystem;

// With dev_dir left unset these options select the installed-theme mode. The trailing slash in
// "./dist/" is deliberate input: a getter that returns the directory itself keeps it, while one
// that appends to it must not double it.
ServeArgs defaults() {
    ServeArgs a;
    a.theme = "dev";
    a.work_dir = "./";
    a.dist_dir = "./dist/";
    a.listen = "127.0.0.1:9081";
    return a;
}

// An absent CDN prefix and an empty one are different cases. With base "blog", leaving it out
// gives "/blog/", while "" gives "/".
ServeArgs with_base(std::string base, std::optional<std::string> cdn = std::nullopt) {
    auto a = defaults();
    a.base_prefix = std::move(base);
    a.cdn_prefix = std::move(cdn);
    return a;
}

// The result is either empty or starts with one slash and ends without one, so a path with a
// leading slash can be appended directly: "a/b/" becomes "/a/b".
TEST(ServeArgsPrefixes, BasePrefix) {
    struct Row {
        const char* option;
        const char* expected;
    } rows[] = {
        {"", ""}, {"blog", "/blog"}, {"/blog", "/blog"}, {"/blog/", "/blog"}, {"a/b/", "/a/b"},
        // All slashes name the site root, like an empty option.
        {"/", ""}, {"///", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(with_base(r.option).get_base_prefix(), r.expected) << r.option;
}

TEST(ServeArgsPrefixes, CdnPrefix) {
    struct Row {
        const char* base;
        std::optional<std::string> cdn;
        const char* expected;
    } rows[] = {
        {"", std::nullopt, "/"},
        {"blog", std::nullopt, "/blog/"},
        {"/", std::nullopt, "/"},
        {"blog", "https://cdn.example.com/x///", "https://cdn.example.com/x/"},
        {"", "//cdn.example.com", "//cdn.example.com/"},
        {"", "http:", "http:/"},
        {"blog", "static", "/static/"},
        {"blog", "/static/", "/static/"},
        {"blog", "", "/"},
        {"", "HTTPS://cdn.example.com/", "/HTTPS://cdn.example.com/"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(with_base(r.base, r.cdn).get_cdn_prefix(), r.expected) << r.base << " " << r.cdn.value_or("-");
}

// The base prefix is part of the directory only when no CDN option is given. Even an empty one
// counts as given, so "/blog/" with "" yields "./dist/assets".
TEST(ServeArgsPrefixes, AssetsDistDir) {
    EXPECT_EQ(with_base("blog").get_assets_dist_dir(), "./dist/blog/assets");
    EXPECT_EQ(with_base("/blog/", "").get_assets_dist_dir(), "./dist/assets");
    EXPECT_EQ(with_base("blog", "https://cdn").get_assets_dist_dir(), "./dist/assets");
    EXPECT_EQ(with_base("/").get_assets_dist_dir(), "./dist/assets");
    EXPECT_EQ(with_base("").get_assets_dist_dir(), "./dist/assets");
}

// Both kinds of list are covered, the optional one and the plain one: emptying them in the copy
// must leave the original's entries alone.
TEST(ServeArgsCopy, ListsAreIndependent) {
    auto a = defaults();
    a.start_urls = std::vector<std::string>{"/a"};
    a.stop_urls = {"/b"};
    auto b = a;
    b.start_urls.reset();
    b.stop_urls.clear();
    ASSERT_TRUE(a.start_urls);
    EXPECT_EQ(a.start_urls->front(), "/a");
    EXPECT_EQ(a.stop_urls.front(), "/b");
}

using ServeArgsDirs = TempWorkspace;

// The installed-theme workspace: every derived directory exists.
TEST_F(ServeArgsDirs, ThemeModeDerivations) {
    mkdirs("theme/dev/templates/_sorvik/_i18n");
    mkdirs("theme/dev/assets");
    mkdirs("content/post/en");
    auto a = defaults();
    // Content directories come back resolved and absolute, while the others keep the relative form
    // of the options. The expected values need the canonical path because the scratch directory
    // may itself lie behind a symlink.
    fs::path canon = fs::canonical(".");

    EXPECT_EQ(a.get_dev_dir(), std::nullopt);
    EXPECT_EQ(a.get_work_dir(), "./");
    EXPECT_EQ(a.get_theme_dir(), "./theme/dev");
    EXPECT_EQ(a.get_tpls_dir(), "./theme/dev/templates");
    // The image directory belongs to development mode, so an installed theme has none.
    EXPECT_EQ(a.get_tpl_img_dir(), std::nullopt);
    EXPECT_EQ(a.get_manifest_dir(), "./theme/dev");
    EXPECT_EQ(a.get_assets_source_dir(), "./theme/dev/assets");
    EXPECT_EQ(a.get_i18_dir(), "./theme/dev/templates/_sorvik/_i18n");
    EXPECT_EQ(a.get_content_dir(), (canon / "content").string());
    EXPECT_EQ(a.get_content_post_dir(), (canon / "content/post").string());
    // The language adds one more level below content/post, and only once it is set.
    a.lang = "en";
    EXPECT_EQ(a.get_content_post_dir(), (canon / "content/post/en").string());
    EXPECT_EQ(a.get_lang(), "en");
}

// Here the theme and template directories are the same path below devroot/src. The manifest and
// assets are read from the distribution directory, not from the theme as in the other mode.
TEST_F(ServeArgsDirs, DevModeDerivations) {
    mkdirs("devroot/src/templates/_sorvik/_i18n");
    mkdirs("devroot/content/post");
    mkdirs("dist/assets");
    auto a = defaults();
    a.dev_dir = "devroot";
    a.theme = "";  // never looked at in development mode
    fs::path canon = fs::canonical(".");

    EXPECT_EQ(a.get_dev_dir(), fs::path("devroot"));
    EXPECT_EQ(a.get_theme_dir(), "devroot/src/templates");
    EXPECT_EQ(a.get_tpls_dir(), "devroot/src/templates");
    EXPECT_EQ(a.get_tpl_img_dir(), "devroot/src");
    EXPECT_EQ(a.get_manifest_dir(), "./dist/");
    EXPECT_EQ(a.get_assets_source_dir(), "./dist/assets");
    EXPECT_EQ(a.get_i18_dir(), "devroot/src/templates/_sorvik/_i18n");
    EXPECT_EQ(a.get_content_dir(), (canon / "devroot/content").string());
    EXPECT_EQ(a.get_content_post_dir(), (canon / "devroot/content/post").string());
}

TEST_F(ServeArgsDirs, MissingOptionalDirectoriesAreAbsent) {
    // The theme directory itself must exist: without it these getters would end the process
    // instead of returning no value.
    mkdirs("theme/dev");
    auto a = defaults();
    EXPECT_EQ(a.get_tpls_dir(), std::nullopt);
    EXPECT_EQ(a.get_i18_dir(), std::nullopt);
    EXPECT_EQ(a.get_assets_source_dir(), std::nullopt);
    EXPECT_EQ(a.get_content_dir(), std::nullopt);
    EXPECT_EQ(a.get_content_post_dir(), std::nullopt);
    mkdirs("content/post");
    a.lang = "fr";
    // content/post exists but content/post/fr does not, and there is no fall back to the directory
    // without a language.
    EXPECT_EQ(a.get_content_post_dir(), std::nullopt);

    auto dev = defaults();
    dev.dev_dir = "devroot";
    // Only the templates are made, so the development checks pass this point and the missing
    // ./dist/ is what leaves both values absent.
    mkdirs("devroot/src/templates");
    EXPECT_EQ(dev.get_manifest_dir(), std::nullopt);  // no ./dist/
    EXPECT_EQ(dev.get_assets_source_dir(), std::nullopt);
}

// Joining an absolute path with the filesystem library's operator drops everything to its left, so
// "./theme" disappears from the result.
TEST_F(ServeArgsDirs, AbsoluteThemeReplacesTheWorkDir) {
    mkdirs("elsewhere/mytheme");
    auto a = defaults();
    a.theme = (dir_ / "elsewhere/mytheme").string();
    EXPECT_EQ(a.get_theme_dir(), dir_ / "elsewhere/mytheme");
}

TEST_F(ServeArgsDirs, SymlinkedContentIsResolved) {
    mkdirs("real/post");
    fs::create_directory_symlink(dir_ / "real", "content");
    auto a = defaults();
    // The answer names real/post, the target of the link, and not content/post.
    EXPECT_EQ(a.get_content_post_dir(), (fs::canonical(dir_) / "real/post").string());
}

// The exits: stdout is sent to stderr in the child so the ERROR line can be matched.
class ServeArgsExits : public TempWorkspace {
protected:
    // Runs one getter in the death-test child. Death tests match only stderr, hence the redirect,
    // which must come before the call. Exit code 0 means the getter returned, so it cannot be
    // confused with the code 1 of a failed check. The plain function pointer limits callers to
    // lambdas without captures.
    static void run(const ServeArgs& a, void (*fn)(const ServeArgs&)) {
        dup2(2, 1);
        fn(a);
        std::_Exit(0);
    }
};

TEST_F(ServeArgsExits, MissingDirectoriesEndTheProcess) {
    // In this style the child starts the test binary afresh and runs the test up to the exit
    // statement, instead of continuing from a bare fork. That is more robust when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto a = defaults();
    // The "0m" before the message is the end of the colour reset, so the pattern also checks that
    // nothing stands between it and the text.
    EXPECT_EXIT(run(a, [](const ServeArgs& s) { s.get_theme_dir(); }), ::testing::ExitedWithCode(1),
                "ERROR.*sorvik_publish::preview.*0m not found theme: \\./theme/dev\n");
    // This getter and the next two build on the theme directory, so they end the process with the
    // same message.
    EXPECT_EXIT(run(a, [](const ServeArgs& s) { s.get_tpls_dir(); }), ::testing::ExitedWithCode(1),
                "not found theme: \\./theme/dev");
    EXPECT_EXIT(run(a, [](const ServeArgs& s) { s.get_manifest_dir(); }), ::testing::ExitedWithCode(1),
                "not found theme: ");
    EXPECT_EXIT(run(a, [](const ServeArgs& s) { s.get_assets_source_dir(); }), ::testing::ExitedWithCode(1),
                "not found theme: ");

    auto no_theme = defaults();
    // An empty name is reported as such, before any path is made from it.
    no_theme.theme = "";
    EXPECT_EXIT(run(no_theme, [](const ServeArgs& s) { s.get_i18_dir(); }), ::testing::ExitedWithCode(1),
                "0m required theme name\n");

    auto dev = defaults();
    // An empty string still counts as set, so this selects development mode with a directory that
    // cannot be found. The message then ends in an empty path.
    dev.dev_dir = "";
    EXPECT_EXIT(run(dev, [](const ServeArgs& s) { s.get_dev_dir(); }), ::testing::ExitedWithCode(1),
                "0m not found development dir: \n");
    EXPECT_EXIT(run(dev, [](const ServeArgs& s) { s.get_content_post_dir(); }), ::testing::ExitedWithCode(1),
                "0m not found development dir: \n");
    // get_theme_dir does not test the development directory itself.
    EXPECT_EXIT(run(dev, [](const ServeArgs& s) { s.get_theme_dir(); }), ::testing::ExitedWithCode(1),
                "0m not found theme: src/templates\n");
    // The image directory never ends the process.
    EXPECT_EXIT(run(dev, [](const ServeArgs& s) { s.get_tpl_img_dir(); }), ::testing::ExitedWithCode(0), "");
}

TEST_F(ServeArgsExits, ContentDirFailureIsOneErrorLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run(defaults(),
                    [](const ServeArgs& s) {
                        // Exit code 3 proves that the getter returned no value and the process
                        // went on: 1 would mean it ended the process, and 0 that it found a
                        // directory. With no content directory the missing path costs one ERROR
                        // line and nothing more.
                        if (!s.get_content_post_dir()) std::_Exit(3);
                    }),
                ::testing::ExitedWithCode(3), "ERROR.*0m invalid content dir: No such file or directory\n");
}

}  // namespace
