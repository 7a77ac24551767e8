/*
 * Checks how manifest JSON turns into entry points and image lookups, and how SharedContext fills
 * itself from both. AssetsManifest::try_from accepts two shapes: its own form with "entrypoints",
 * and the Vite form, which is tried when the first does not fit and whose error is the one
 * reported. ImageManifest is filled in place by init_from and then queried by path.
 * SharedContext::update_assets reads the image manifest first and the assets manifest second, here
 * from in-memory files.
 */
#include <gtest/gtest.h>

#include "tpls/src/assets/manifest.hpp"
#include "tpls/src/shared_context.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

using tpls::AssetsManifest;
using tpls::AssetType;
using tpls::ImageManifest;
using tpls_test::MemEmbed;

// Unknown keys such as "extra" and "version" are ignored beside known ones, and paths stay as
// written, with or without a leading slash. A type that the JSON leaves out has no key in the map,
// so callers must test for it, as the "lite" check does.
TEST(AssetsManifestTest, ReadsOwnForm) {
    auto manifest = AssetsManifest::try_from(R"({"entrypoints": {
        "main": {"assets": {"js": ["assets/a.js", "/b.js"], "css": ["m.css"]}, "extra": 1},
        "lite": {"assets": {"js": ["l.js"]}}}, "version": 3})");
    ASSERT_TRUE(manifest) << manifest.error().to_string();
    ASSERT_EQ(manifest->entrypoints.size(), 2u);
    const auto& main = manifest->entrypoints.at("main").assets;
    EXPECT_EQ(main.at(AssetType::JS), (std::vector<std::string>{"assets/a.js", "/b.js"}));
    EXPECT_EQ(main.at(AssetType::CSS), (std::vector<std::string>{"m.css"}));
    EXPECT_FALSE(manifest->entrypoints.at("lite").assets.contains(AssetType::CSS));
}

// Of the four members two survive: "_shared.js" has no isEntry and "src/lazy.ts" sets it to false.
// The member's key becomes the entry point name, its file the single script and its css the
// styles. Imports are not followed, so "assets/shared.js" does not appear under main.
TEST(AssetsManifestTest, ReadsViteFormKeepingOnlyEntries) {
    auto manifest = AssetsManifest::try_from(R"({
        "src/main.ts": {"file": "assets/main.4f2a.js", "isEntry": true, "css": ["assets/main.9c1d.css"],
                        "imports": ["_shared.js"]},
        "src/admin.ts": {"file": "assets/admin.js", "isEntry": true, "css": null},
        "_shared.js": {"file": "assets/shared.js"},
        "src/lazy.ts": {"file": "assets/lazy.js", "isEntry": false}})");
    ASSERT_TRUE(manifest) << manifest.error().to_string();
    ASSERT_EQ(manifest->entrypoints.size(), 2u);
    const auto& main = manifest->entrypoints.at("src/main.ts").assets;
    EXPECT_EQ(main.at(AssetType::JS), (std::vector<std::string>{"assets/main.4f2a.js"}));
    EXPECT_EQ(main.at(AssetType::CSS), (std::vector<std::string>{"assets/main.9c1d.css"}));
    // Without css the style list is present and empty.
    EXPECT_EQ(manifest->entrypoints.at("src/admin.ts").assets.at(AssetType::CSS), std::vector<std::string>{});
}

TEST(AssetsManifestTest, EmptyObjectIsAnEmptyViteManifest) {
    // An empty object lacks "entrypoints", so it is not the own form. As a Vite map it has no
    // member that could be wrong, so it reads without error.
    auto manifest = AssetsManifest::try_from("{}");
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->entrypoints.empty());
}

TEST(AssetsManifestTest, ReportsTheViteFormError) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        // Own form without "entrypoints": read as Vite, whose member lacks "file".
        {R"({"main": {"assets": {"js": ["a.js"]}}})", "invalid assets manifest format: missing field `file`"},
        // An unknown type key inside "assets" fails the own form; the Vite error is reported.
        {R"({"entrypoints": {"main": {"assets": {"mjs": ["a.js"]}}}})",
         "invalid assets manifest format: missing field `file`"},
        {R"({"a": {"file": 7}})", "invalid assets manifest format: invalid type: integer `7`, expected a string"},
        {R"({"a": {"file": "a.js", "isEntry": "yes"}})",
         "invalid assets manifest format: invalid type: string \"yes\", expected a boolean"},
        {R"([1, 2])", "invalid assets manifest format: invalid type: sequence, expected a map"},
    };
    for (const Case& c : cases) {
        auto manifest = AssetsManifest::try_from(c.json);
        ASSERT_FALSE(manifest) << c.json;
        EXPECT_EQ(manifest.error().to_string(), c.message) << c.json;
        // The parser's reason is already part of the message, so the chain holds this one error.
        EXPECT_EQ(manifest.error().chain().size(), 1u) << "no cause is attached";
    }
    // The text breaks off in the middle of the object, so neither form can be read. The parser's
    // own wording is left unchecked.
    auto broken = AssetsManifest::try_from("{\"entrypoints\": ");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().to_string().starts_with("invalid assets manifest format: "));
}

TEST(ImageManifestTest, LookupIgnoresLeadingAtSlashAndKeepsCase) {
    ImageManifest manifest;
    EXPECT_FALSE(manifest.get("a.png")) << "an empty manifest answers nothing";
    ASSERT_TRUE(manifest.init_from(R"({"a.png": "a.11aa.png", "img/b.svg": "img/b.22bb.svg"})"));
    EXPECT_EQ(manifest.get("a.png"), "a.11aa.png");
    EXPECT_EQ(manifest.get("@/a.png"), "a.11aa.png");
    // The marker is stripped repeatedly: "@/@/img/b.svg" becomes "@/img/b.svg" and then
    // "img/b.svg", which is a key.
    EXPECT_EQ(manifest.get("@/@/img/b.svg"), "img/b.22bb.svg");
    EXPECT_FALSE(manifest.get("A.png"));
    // A leading slash without the at sign is not stripped, so this misses although "a.png" is a
    // key.
    EXPECT_FALSE(manifest.get("/a.png"));
}

TEST(ImageManifestTest, RefusesValuesThatAreNotStringsAndKeepsTheOldMap) {
    ImageManifest manifest;
    ASSERT_TRUE(manifest.init_from(R"({"a.png": "a.1.png"})"));
    // The first member is valid and would change the answer to "a.2.png" if values were stored one
    // at a time. Still getting "a.1.png" shows that the map is replaced after all values have been
    // read.
    auto bad = manifest.init_from(R"({"a.png": "a.2.png", "b.png": 3})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "invalid img manifest format: invalid type: integer `3`, expected a string");
    EXPECT_EQ(manifest.get("a.png"), "a.1.png");
    auto not_json = manifest.init_from("nope");
    ASSERT_FALSE(not_json);
    EXPECT_TRUE(not_json.error().to_string().starts_with("invalid img manifest format: "));
}

TEST(SharedContextTest, UpdateAssetsReadsBothOrNeither) {
    tpls::SharedContext empty;
    // Absent files are no error; both manifests simply stay unset.
    ASSERT_TRUE(empty.update_assets(MemEmbed{}));
    EXPECT_FALSE(empty.image_manifest);
    EXPECT_FALSE(empty.assets_manifest);

    tpls::SharedContext both;
    // An empty "entrypoints" object still counts as a manifest, so the optional is set although it
    // lists nothing.
    ASSERT_TRUE(both.update_assets(MemEmbed({{"img-manifest.json", R"({"a.png": "a.1.png"})"},
                                             {"assets-manifest.json", R"({"entrypoints": {}})"}})));
    ASSERT_TRUE(both.image_manifest);
    ASSERT_TRUE(both.assets_manifest);
}

TEST(SharedContextTest, BadImageManifestStopsBeforeTheAssetsManifest) {
    tpls::SharedContext context;
    // The assets manifest is valid on its own, so finding it unset proves that the update returned
    // at the image error.
    auto result = context.update_assets(MemEmbed({{"img-manifest.json", R"({"a.png": 1})"},
                                                  {"assets-manifest.json", R"({"entrypoints": {}})"}}));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().to_string().starts_with("invalid img manifest format: "));
    EXPECT_FALSE(context.assets_manifest);

    tpls::SharedContext bad_assets;
    // Here the first file is fine and the second is a list where a map is needed. There is no
    // rollback: after a failed update the context may hold a new image manifest without a matching
    // assets manifest.
    auto assets = bad_assets.update_assets(MemEmbed({{"img-manifest.json", "{}"}, {"assets-manifest.json", "[]"}}));
    ASSERT_FALSE(assets);
    EXPECT_TRUE(bad_assets.image_manifest) << "the image manifest stays stored";
}

TEST(SharedContextTest, ReadTextTakesTheFirstReadableCandidate) {
    tpls_test::ScratchDir dir;
    dir.write("_sorvik/_source/a.json", "{\"a\": 1}");
    // Neither byte can occur in UTF-8, so this file exists but does not read as text. It is passed
    // over like a missing one, and the search goes on to the next candidate.
    dir.write("bad.txt", std::string("\xff\xfe", 2));
    tpls::SharedContext context;
    context.root_dir = dir.str();
    // A leading slash still means a path below root_dir, not the root of the file system.
    EXPECT_EQ(context.read_text({"/_sorvik/_source/a.json"}).value(), "{\"a\": 1}");
    EXPECT_EQ(context.read_text({"missing.json", "bad.txt", "_sorvik/_source/a.json"}).value(), "{\"a\": 1}");
    auto none = context.read_text({"x.json", "/y \"q\".json"});
    ASSERT_FALSE(none);
    // The message lists the candidates in the order tried, quoted and with inner quotes escaped,
    // so odd names stay readable.
    EXPECT_EQ(none.error().to_string(), R"(not found target file: ["x.json", "/y \"q\".json"])");
    EXPECT_EQ(context.read_text({}).error().to_string(), "not found target file: []");
}

}  // namespace
