// Copying the theme's assets at server start: where they go, what is kept, and the
// symbolic links that stay inside the theme; plus the site settings slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sorvik-publish/src/preview/copy_assets.hpp"
#include "sorvik-publish/src/preview/init_serve_args.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so comparing with non-empty content also
// fails when the file is missing.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class CopyAssets : public TempWorkspace {
protected:
    // The names match the tree built below: the theme lives in ws/theme/t, while dist lies beside
    // ws and not inside it.
    config::ServeArgs args(std::string base, std::optional<std::string> cdn = std::nullopt) {
        config::ServeArgs a;
        a.work_dir = "ws";
        a.theme = "t";
        a.dist_dir = "dist";
        a.base_prefix = std::move(base);
        a.cdn_prefix = std::move(cdn);
        return a;
    }
    // One asset is nested and one has no extension; the template lies outside the assets
    // directory.
    void theme_with_assets() {
        touch("ws/theme/t/assets/css/app.css", "body{}");
        touch("ws/theme/t/assets/logo", "PNG");
        touch("ws/theme/t/templates/index.html", "x");
    }
};

TEST_F(CopyAssets, TargetFollowsPrefixAndCdn) {
    theme_with_assets();
    struct Case {
        std::string base;
        std::optional<std::string> cdn;
        std::string where;
    };
    // Without a CDN the base prefix becomes a directory, so /blog/ leads to dist/blog/assets. With
    // a CDN the prefix is left out of the path, and blog leads to dist/assets.
    for (const Case& c : {Case{"/blog/", std::nullopt, "dist/blog/assets"}, Case{"blog", "https://cdn/x", "dist/assets"},
                          Case{"", std::nullopt, "dist/assets"}}) {
        // Two cases share dist/assets, so leftovers of one could satisfy the next if the directory
        // were not removed.
        fs::remove_all("dist");
        ASSERT_TRUE(preview::copy_assets(args(c.base, c.cdn))) << c.base;
        EXPECT_EQ(slurp(fs::path(c.where) / "css/app.css"), "body{}") << c.base;
        EXPECT_EQ(slurp(fs::path(c.where) / "logo"), "PNG") << c.base;
    }
}

TEST_F(CopyAssets, OverwritesAndKeepsTargetOnlyFiles) {
    theme_with_assets();
    // The target is filled beforehand to show that copying merges into it: a file of the same name
    // is replaced, and one unknown to the theme survives.
    touch("dist/assets/css/app.css", "old");
    touch("dist/assets/extra.txt", "mine");
    ASSERT_TRUE(preview::copy_assets(args("")));
    EXPECT_EQ(slurp("dist/assets/css/app.css"), "body{}");
    EXPECT_EQ(slurp("dist/assets/extra.txt"), "mine");
}

TEST_F(CopyAssets, NothingInDevelopmentModeOrWithoutAssets) {
    touch("ws/theme/t/templates/index.html", "x");
    ASSERT_TRUE(preview::copy_assets(args("")));
    // Having nothing to copy counts as success, and not even an empty target directory is created.
    EXPECT_FALSE(fs::exists("dist"));
    auto dev = args("");
    dev.dev_dir = "devsrc";
    touch("devsrc/x", "");
    ASSERT_TRUE(preview::copy_assets(dev));
    EXPECT_FALSE(fs::exists("dist"));
}

TEST_F(CopyAssets, LinksStayInsideTheTheme) {
    theme_with_assets();
    touch("ws/theme/t/shared.css", "shared");
    touch("secret.txt", "secret");
    // The boundary is the theme directory, not its assets directory, so this target is allowed.
    // The link targets are absolute because a relative one would be resolved from the directory
    // holding the link.
    fs::create_symlink(fs::absolute("ws/theme/t/shared.css"), "ws/theme/t/assets/shared.css");
    fs::create_symlink(fs::absolute("secret.txt"), "ws/theme/t/assets/leak.txt");
    fs::create_symlink("/etc", "ws/theme/t/assets/etc");
    // A cycle: a directory link back to the assets directory.
    fs::create_symlink(fs::absolute("ws/theme/t/assets"), "ws/theme/t/assets/css/loop");
    // Links that lead outside are skipped without failing the copy, so the result is still a
    // success.
    ASSERT_TRUE(preview::copy_assets(args("")));
    EXPECT_EQ(slurp("dist/assets/shared.css"), "shared");
    EXPECT_FALSE(fs::exists("dist/assets/leak.txt"));
    EXPECT_FALSE(fs::exists("dist/assets/etc"));
    // This link stays inside the theme, yet following it would lead back into the same tree again
    // and again. Its neighbour app.css must still arrive.
    EXPECT_FALSE(fs::exists("dist/assets/css/loop"));
    EXPECT_EQ(slurp("dist/assets/css/app.css"), "body{}");
}

TEST_F(CopyAssets, AssetsDirectoryLinkedOutOfTheThemeIsNotCopied) {
    touch("ws/theme/t/templates/index.html", "x");
    touch("elsewhere/secret.txt", "secret");
    fs::create_symlink(fs::absolute("elsewhere"), "ws/theme/t/assets");
    // The same boundary holds when the assets directory is itself the link: the call succeeds and
    // nothing from its target is copied.
    ASSERT_TRUE(preview::copy_assets(args("")));
    EXPECT_FALSE(fs::exists("dist/assets/secret.txt"));
}

TEST_F(CopyAssets, UnwritableTargetIsAnError) {
    theme_with_assets();
    // A regular file named dist makes it impossible to create directories below that path.
    touch("dist", "a file where the directory should be");
    auto r = preview::copy_assets(args(""));
    ASSERT_FALSE(r);
    // Only the leading context is fixed; the text after the colon is left open.
    EXPECT_TRUE(r.error().to_string().starts_with("copy assets failed: ")) << r.error().to_string();
}

TEST(SiteSettings, SlotsAfterStart) {
    // The slots are global and this test has no fixture to clear them, so it empties the one whose
    // unset state it checks first.
    tpl_extend::SERVE_ARGS.reset();
    auto before = tpl_extend::shared_serve_args();
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().to_string(), "not initialize global serve args");

    config::ServeArgs a;
    a.base_prefix = "/docs/";
    preview::init_serve_args(a);
    // The prefix slot drops the trailing slash, turning /docs/ into /docs, while the stored
    // arguments keep the value as given.
    EXPECT_EQ(*tpl_extend::BASE_URL_PREFIX.load(), "/docs");
    ASSERT_TRUE(tpl_extend::shared_serve_args());
    EXPECT_EQ((*tpl_extend::shared_serve_args())->base_prefix, "/docs/");

    a.base_prefix = "";
    preview::init_serve_args(a);
    // An empty prefix is stored as an empty string, which differs from a slot that was never set.
    // The second call also replaces the earlier /docs.
    ASSERT_TRUE(tpl_extend::BASE_URL_PREFIX.load());
    EXPECT_EQ(*tpl_extend::BASE_URL_PREFIX.load(), "");
}

}  // namespace
