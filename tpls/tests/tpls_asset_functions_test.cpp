/*
 * Checks the template functions that turn manifest entries into script tags and image URLs, and
 * the prefix they put in front. Each test builds its functions over a hand-made SharedContext and
 * calls them with named arguments. The prefix comes from the process-wide settings or from a "cdn"
 * argument, so the fixture clears the settings around every test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tpls/src/functions/asset_functions.hpp"
#include "tpls/src/setup.hpp"

namespace {

using tpls::AssetType;
using temra::Json;

// "main" pairs a relative path with one that starts at the root. "lite" holds the forms a prefix
// must leave alone, between a plain name and an empty path.
std::shared_ptr<const tpls::SharedContext> context_with_manifests() {
    tpls::SharedContext context;
    tpls::AssetsManifest assets;
    assets.entrypoints["main"].assets[AssetType::JS] = {"assets/a.js", "/b.js"};
    assets.entrypoints["lite"].assets[AssetType::JS] = {"x.js", "//o/y.js", "https://c/z.js", "http://c/w.js", ""};
    context.assets_manifest = std::move(assets);
    tpls::ImageManifest images;
    EXPECT_TRUE(images.init_from(R"({"a.png": "img/a.1.png"})"));
    context.image_manifest = std::move(images);
    return std::make_shared<const tpls::SharedContext>(std::move(context));
}

temra::Args args_of(std::initializer_list<std::pair<const char*, Json>> items) {
    temra::Args args;
    for (const auto& [name, value] : items) args.set(name, value);
    return args;
}

class AssetFunctionsTest : public ::testing::Test {
protected:
    // The settings outlive a test, so a prefix left by one would change the URLs expected by the
    // next.
    void SetUp() override { tpls::setup::SHARED_SETTINGS.reset(); }
    void TearDown() override { tpls::setup::SHARED_SETTINGS.reset(); }
    void register_prefix(std::string prefix) {
        // The values follow the field order of SetupConf: prefix, templates, context, module
        // directory.
        tpls::setup::SetupConf::register_({std::move(prefix), nullptr, std::nullopt, std::nullopt});
    }
    // On failure the error text goes into the test's message and an empty string is returned, so
    // the test runs on.
    std::string call_ok(const temra::Function& f, const temra::Args& args) {
        auto out = f.call(args);
        EXPECT_TRUE(out) << (out ? "" : out.error().display());
        return out ? out->get<std::string>() : std::string();
    }
    // The reverse of call_ok: an unexpected success is reported and gives an empty string, which
    // then fails the comparison too.
    std::string call_err(const temra::Function& f, const temra::Args& args) {
        auto out = f.call(args);
        EXPECT_FALSE(out);
        return out ? std::string() : out.error().display();
    }
};

TEST_F(AssetFunctionsTest, AssetsWorkedExampleWithSettingsPrefix) {
    register_prefix("/site/");
    tpls::FuncAssets assets(context_with_manifests());
    // "/site/" and "assets/a.js" are joined to "/site/assets/a.js", while "/b.js" starts at the
    // root and stays as it is.
    EXPECT_EQ(call_ok(assets, args_of({{"type", "js"}, {"section", "main"}})),
              R"(<script async src="/site/assets/a.js"></script><script async src="/b.js"></script>)");
    // The section exists but has no CSS entry, which is an empty success and not an error.
    EXPECT_EQ(call_ok(assets, args_of({{"type", "css"}, {"section", "main"}})), "") << "no style list";
}

TEST_F(AssetFunctionsTest, AbsoluteUrlsStayAndPrefixIsJoinedAsItStands) {
    tpls::FuncAssets assets(context_with_manifests());
    // No slash is put between the parts, so "p" and "x.js" give "px.js", and the empty path leaves
    // the bare "p". No settings are registered here; the prefix comes from the argument alone.
    EXPECT_EQ(call_ok(assets, args_of({{"type", "js"}, {"section", "lite"}, {"cdn", "p"}})),
              R"(<script async src="px.js"></script><script async src="//o/y.js"></script>)"
              R"(<script async src="https://c/z.js"></script><script async src="http://c/w.js"></script>)"
              R"(<script async src="p"></script>)");
    EXPECT_EQ(tpls::cdn_prefix(std::string("/base/")) + "x.js", "/base/x.js");
}

// Tags asked again: the same, and they follow the settings' prefix, the manifest of the
// function asked and the section, also beyond what a thread keeps.
TEST_F(AssetFunctionsTest, AssetsAskedAgain) {
    tpls::FuncAssets assets(context_with_manifests());
    tpls::SharedContext other_context;
    other_context.assets_manifest.emplace();
    other_context.assets_manifest->entrypoints["main"].assets[AssetType::JS] = {"other.js"};
    // Has the same section name as the first function but another file, so an answer kept by
    // section alone would be caught.
    tpls::FuncAssets other(std::make_shared<const tpls::SharedContext>(std::move(other_context)));
    const auto main_js = args_of({{"type", "js"}, {"section", "main"}});
    register_prefix("/one/");
    // The second round repeats the same calls, with the two functions taking turns, and must give
    // the same tags.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call_ok(assets, main_js), R"(<script async src="/one/assets/a.js"></script><script async src="/b.js"></script>)");
        EXPECT_EQ(call_ok(other, main_js), R"(<script async src="/one/other.js"></script>)");
        // The first star opens the result, the second the pointer to the text it holds.
        EXPECT_EQ(**assets.call_shared(args_of({{"type", "js"}, {"section", "lite"}, {"cdn", "p/"}})),
                  R"(<script async src="p/x.js"></script><script async src="//o/y.js"></script>)"
                  R"(<script async src="https://c/z.js"></script><script async src="http://c/w.js"></script>)"
                  R"(<script async src="p/"></script>)");
    }
    // Twelve different prefixes, "0" to "11", give tags from "0other.js" to "11other.js".
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(call_ok(other, args_of({{"type", "js"}, {"section", "main"}, {"cdn", std::to_string(n)}})),
                  "<script async src=\"" + std::to_string(n) + "other.js\"></script>");
    // The arguments are the same as before, so tags made with "/one/" must not come back once the
    // settings change.
    register_prefix("/two/");
    EXPECT_EQ(call_ok(assets, main_js), R"(<script async src="/two/assets/a.js"></script><script async src="/b.js"></script>)");
    EXPECT_EQ(call_ok(other, main_js), R"(<script async src="/two/other.js"></script>)");
}

TEST_F(AssetFunctionsTest, AssetsErrorsInCheckOrder) {
    tpls::FuncAssets assets(context_with_manifests());
    EXPECT_EQ(call_err(assets, temra::Args()), "invalid parameter: type");
    // A type that is not a string is reported like a missing one.
    EXPECT_EQ(call_err(assets, args_of({{"type", 1}, {"section", "main"}})), "invalid parameter: type");
    EXPECT_EQ(call_err(assets, args_of({{"type", "js"}})), "invalid parameter: section");
    // Type names are matched with case, so "JS" is unknown although "js" works.
    EXPECT_EQ(call_err(assets, args_of({{"type", "JS"}, {"section", "main"}})), "Matching variant not found");
    // With both the type and the section wrong, the section is reported: it is looked up before
    // the type is matched.
    EXPECT_EQ(call_err(assets, args_of({{"type", "JS"}, {"section", "nope"}})), "not found assets: nope");
    tpls::FuncAssets no_manifest(std::make_shared<const tpls::SharedContext>());
    // Without a manifest the answer is the same as for an unknown section.
    EXPECT_EQ(call_err(no_manifest, args_of({{"type", "js"}, {"section", "main"}})), "not found assets: main");
}

TEST_F(AssetFunctionsTest, ImgSrc) {
    tpls::FuncImgSrc imgsrc(context_with_manifests());
    EXPECT_EQ(call_ok(imgsrc, args_of({{"file", "a.png"}})), "img/a.1.png") << "no settings: bare path";
    register_prefix("/cdn/");
    // The leading "@/" is dropped for the lookup, so this finds the entry "a.png".
    EXPECT_EQ(call_ok(imgsrc, args_of({{"file", "@/a.png"}})), "/cdn/img/a.1.png");
    // An empty prefix counts as not given, and so does the number in the next call; both fall back
    // to the settings.
    EXPECT_EQ(call_ok(imgsrc, args_of({{"file", "a.png"}, {"cdn", ""}})), "/cdn/img/a.1.png");
    EXPECT_EQ(call_ok(imgsrc, args_of({{"file", "a.png"}, {"cdn", 5}})), "/cdn/img/a.1.png");
    EXPECT_EQ(call_ok(imgsrc, args_of({{"file", "a.png"}, {"cdn", "//x/"}})), "//x/img/a.1.png");
    EXPECT_EQ(call_err(imgsrc, args_of({{"file", "b.png"}})), "not found img asset: b.png");
    // The error repeats the name as the caller wrote it, "@/" included.
    EXPECT_EQ(call_err(imgsrc, args_of({{"file", "@/b.png"}})), "not found img asset: @/b.png");
    EXPECT_EQ(call_err(imgsrc, args_of({{"file", 3}})), "invalid parameter: file");
    tpls::FuncImgSrc no_manifest(std::make_shared<const tpls::SharedContext>());
    EXPECT_EQ(call_err(no_manifest, args_of({{"file", "a.png"}})), "not found img asset: a.png");
}

TEST_F(AssetFunctionsTest, AssetsPrefix) {
    tpls::FuncAssetsPrefix prefix;
    // With neither settings nor argument the prefix is empty, not an error.
    EXPECT_EQ(call_ok(prefix, temra::Args()), "");
    register_prefix("/cdn/");
    EXPECT_EQ(call_ok(prefix, temra::Args()), "/cdn/");
    // The argument wins over the registered "/cdn/".
    EXPECT_EQ(call_ok(prefix, args_of({{"cdn", "https://c.example/"}})), "https://c.example/");
    EXPECT_TRUE(prefix.is_safe());
}

}  // namespace
