/*
 * Loads template directories through TplDirSource and checks the resulting set: its template
 * names, rendered pages, registered functions and error texts. A test points one source at the
 * templates and may pass a second one for the manifests; with null, the manifests come from the
 * templates directory itself. Fixture trees serve the fixed cases, while scratch directories hold
 * small or deliberately broken ones. The setup settings are process-wide and affect rendered
 * paths, so the test class clears them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "template-engine/src/temra.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/shared_temra.hpp"
#include "tpls/src/tpl_dir_source.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using tpls::TplDirSource;
using tpls_test::fixture;
using tpls_test::ScratchDir;

// Sorting makes the result independent of the order in which the set yields its templates.
// Expected lists must therefore be in byte order: ".hidden/secret.html" comes first because '.'
// sorts before letters, and "icon.svg" precedes "index.html" because 'c' sorts before 'n'.
std::vector<std::string> names_of(const temra::Temra& set) {
    std::vector<std::string> names;
    for (const auto& [name, _] : set.templates()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// A "/cdn/" prefix left over from one test would change the paths another expects, such as the
// bare "assets/main.4f2a.js" of the Vite test. Clearing before and after also shields these tests
// from settings left by others in the same process, and the reverse.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override { tpls::setup::SHARED_SETTINGS.reset(); }
    void TearDown() override { tpls::setup::SHARED_SETTINGS.reset(); }
};

TEST_F(LoadTest, LoadsTemplateFilesAtEveryDepthByRelativeName) {
    TplDirSource manifests(fixture("theme/manifest"));
    auto set = TplDirSource(fixture("theme/templates")).load_with_assets(&manifests);
    ASSERT_TRUE(set) << set.error().to_string();
    // Hidden directories are walked too, and svg, md and sql files count as templates beside html.
    // Names are relative to the templates directory and use forward slashes.
    EXPECT_EQ(names_of(*set), (std::vector<std::string>{".hidden/secret.html", "error/404.html", "icon.svg",
                                                        "index.html", "layout.html", "marker.html", "notes.md",
                                                        "query.sql", "sub/dir/page.html"}));
    EXPECT_EQ(set->render("sub/dir/page.html", temra::Context()).value(), "<p>2</p>\n");
    // The built-ins are there and the template services' functions too.
    temra::Temra builtins = temra::Temra::default_();
    // A fresh default set supplies the names to look for, so this check follows the engine's
    // built-ins without a list to maintain here.
    for (const auto& [name, _] : builtins.filters()) EXPECT_NE(set->get_filter(name), nullptr) << name;
    for (const auto& [name, _] : builtins.functions()) EXPECT_NE(set->get_function(name), nullptr) << name;
    for (const char* name : {"assets", "assets_prefix", "imgsrc"}) {
        ASSERT_NE(set->get_function(name), nullptr) << name;
        // A safe function's output is not escaped. Without the flag, the tags these functions
        // return would show up as text in an html page.
        EXPECT_TRUE(set->get_function(name)->is_safe()) << name;
    }
}

TEST_F(LoadTest, RendersRewrittenImagesAndAssetTagsUnescaped) {
    tpls::setup::SetupConf::register_({"/cdn/", nullptr, std::nullopt, std::nullopt});
    TplDirSource manifests(fixture("theme/manifest"));
    auto set = TplDirSource(fixture("theme/templates")).load_with_assets(&manifests);
    ASSERT_TRUE(set) << set.error().to_string();
    auto page = set->render("index.html", temra::Context());
    ASSERT_TRUE(page) << page.error().display();
    // The prefix lands on the m.css, a.js and logo paths, but not on the https link or on "/b.js",
    // which starts with a slash. The two spaces before src come from the image rewrite. The
    // literals join into one string, so the page has a single newline, at its end.
    EXPECT_EQ(*page,
              "<html><head>"
              R"(<link rel="stylesheet" href="https://cdn.example/m.css"></link>)"
              R"(<link rel="stylesheet" href="/cdn/assets/m.css"></link>)"
              R"(<script async src="/cdn/assets/a.js"></script><script async src="/b.js"></script>)"
              "</head><body>"
              R"(<img class="logo"  src="/cdn/images/logo.5f3e2a1b.png" alt=""><p>/cdn/</p>)"
              "</body></html>\n");
}

TEST_F(LoadTest, TranslationMarkersBecomeCallsOfT) {
    auto set = TplDirSource(fixture("theme/templates")).load_with_assets(nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    // The function is added after the load, so a template may call t before it exists; the name
    // has to be there by render time. The call's unnamed argument arrives under the key "__", and
    // the brackets prove that the text passed through this function.
    set->register_function("t", temra::make_function([](const temra::Args& args) -> temra::Result<temra::Json> {
        return temra::Json("[" + args.get("__")->get<std::string>() + "]");
    }));
    EXPECT_EQ(set->render("marker.html", temra::Context()).value(), "[Read more]|[menu.home]\n");
}

TEST_F(LoadTest, WithoutAssetSourceTheManifestsComeFromTheTemplatesDir) {
    ScratchDir dir;
    dir.write("page.html", R"({{ imgsrc(file="@/a.png") }})");
    // The page asks for "@/a.png" while the manifest key is "a.png", so the lookup drops the "@/".
    // No prefix is registered, hence the plain "a.9.png".
    dir.write("img-manifest.json", R"({"a.png": "a.9.png"})");
    auto set = TplDirSource(dir.str()).load_with_assets(nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    EXPECT_EQ(set->render("page.html", temra::Context()).value(), "a.9.png");
}

TEST_F(LoadTest, ViteManifestEntriesRenderAsTags) {
    TplDirSource manifests(fixture("vite/manifest"));
    auto set = TplDirSource(fixture("vite/templates")).load_with_assets(&manifests);
    ASSERT_TRUE(set) << set.error().to_string();
    EXPECT_EQ(set->render("index.html", temra::Context()).value(),
              R"(<script async src="assets/main.4f2a.js"></script>|)"
              R"(<link rel="stylesheet" href="assets/main.9c1d.css"></link>)"
              "\n");
}

TEST_F(LoadTest, EmptyDirectoryGivesBuiltinsAndRegistrationsOnly) {
    ScratchDir dir;
    // The unclosed expression would fail the load if txt files were parsed, so success shows that
    // the file is skipped.
    dir.write("readme.txt", "{{ not a template");
    auto set = TplDirSource(dir.str()).load_with_assets(nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    EXPECT_TRUE(set->templates().empty());
    EXPECT_NE(set->get_function("assets"), nullptr);
}

TEST_F(LoadTest, LoadFailures) {
    ScratchDir bad_utf8;
    bad_utf8.write("a.html", "ok");
    // The byte c3 opens a two-byte UTF-8 sequence, but 28 is not a valid continuation byte. The
    // explicit length states that the string is exactly these two bytes.
    bad_utf8.write("deep/b.html", std::string("\xc3\x28", 2));
    ScratchDir bad_syntax;
    bad_syntax.write("a.html", "{{ __T_say \"hi\"__ }}");
    ScratchDir bad_manifest;
    bad_manifest.write("a.html", "ok");
    bad_manifest.write("img-manifest.json", R"({"a.png": 1})");
    ScratchDir bad_name;
    bad_name.write("a.html", "ok");
    // The byte ff cannot occur in UTF-8. A txt file is no template, yet the load still fails, so
    // names are checked before files are sorted out by extension.
    bad_name.write("notes/\xff.txt", "not even a template");
    ScratchDir missing_parent;
    // The syntax is fine here, but the parent does not exist. Linking fails under the same message
    // start as a syntax error.
    missing_parent.write("a.html", R"({% extends "nope.html" %})");

    struct Case {
        std::string dir;
        std::string message_start;
    };
    const Case cases[] = {
        {(bad_utf8.path() / "missing").string(), "invalid templates dir: "},
        {bad_utf8.str(), "read template content failed: "},
        {bad_name.str(), "invalid template path"},
        {bad_syntax.str(), "parse templates failed: "},
        {missing_parent.str(), "parse templates failed: "},
        {bad_manifest.str(), "invalid img manifest format: "},
    };
    for (const Case& c : cases) {
        auto set = TplDirSource(c.dir).load_with_assets(nullptr);
        ASSERT_FALSE(set) << c.dir;
        // Only the start is compared, which leaves the detail after it, such as a parser's
        // wording, free to change.
        EXPECT_TRUE(set.error().to_string().starts_with(c.message_start)) << set.error().to_string();
    }
}

TEST_F(LoadTest, LinkCycleInTheTemplatesDirEndsTheWalk) {
    ScratchDir dir;
    dir.write("tpl/a.html", "a");
    // Link targets resolve from the directory that holds the link: "." leads back to tpl and ".."
    // to the scratch root, which contains tpl again. Following them would add names such as
    // "loop/a.html" without end. Keeping the templates one level down means ".." stays inside the
    // scratch directory.
    fs::create_directory_symlink(".", dir.path() / "tpl" / "loop");
    fs::create_directory_symlink("..", dir.path() / "tpl" / "up");
    auto set = TplDirSource((dir.path() / "tpl").string()).load_with_assets(nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    EXPECT_EQ(names_of(*set), std::vector<std::string>{"a.html"});
}

TEST_F(LoadTest, CreateFromLoaderPublishesTheLoadedSet) {
    TplDirSource manifests(fixture("theme/manifest"));
    auto shared = tpls::SharedTemra::create_from_loader_with_assets(TplDirSource(fixture("theme/templates")), &manifests);
    ASSERT_TRUE(shared) << shared.error().to_string();
    auto set = shared->try_temra();
    ASSERT_TRUE(set);
    // The first star opens the result and the second follows the pointer to the published set.
    EXPECT_TRUE((*set)->contains_template("index.html"));

    // A failed load gives back the loader's own error instead of a shared object that holds no
    // templates.
    auto failed = tpls::SharedTemra::create_from_loader_with_assets(TplDirSource("/no/such/dir"), nullptr);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().to_string().starts_with("invalid templates dir"));
}

}  // namespace
