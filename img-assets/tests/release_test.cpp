// Theme image release: references, variants, fingerprints, the manifest and refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "img-assets/src/release.hpp"
#include "tavlon-utils/src/sha256_file.hpp"

namespace {

namespace fs = std::filesystem;

// Each case gives a text and the complete set expected from it, so a wrongly accepted reference
// fails as well.
TEST(ImageReferences, WhatCounts) {
    struct Case {
        std::string text;
        std::set<std::string> expected;
    };
    // Covers quotes of mixed kinds, an upper-case extension, a query after the name, a missing
    // closing quote, repeated extensions, an unfinished reference before a good one, a dot in a
    // directory name and a path without a name.
    const std::vector<Case> cases = {
        {R"(<img src="@/icons/logo.png"> '@/icons/logo.png')", {"icons/logo.png"}},
        {R"('@/a.png" "@/b.jpeg' "@/c.jpg" "@/d.gif" "@/e.svg" "@/f.webp")", {"a.png", "b.jpeg", "c.jpg", "d.gif", "e.svg", "f.webp"}},
        {R"("@/x.PNG" "@/x.png?v=1" "@/x.png)", {}},
        {R"("@/a.b.png.png")", {"a.b.png.png"}},
        {R"("@/a.png "@/b.png")", {"b.png"}},
        {R"("@/2023.05/a.png")", {"2023.05/a.png"}},
        {R"("@/.png")", {}},
    };
    for (const auto& k : cases) EXPECT_EQ(img_assets::references_in(k.text), k.expected) << k.text;
}

// Builds a small theme for each test: images in "img", templates in "tpl" and an empty "dest".
class ReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at once, and the counter separates the
        // tests within one program.
        root_ = fs::temp_directory_path() / ("sorvik-img-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // The destination has to exist before a release, since dist resolves it first; write
        // creates the other directories.
        fs::create_directories(root_ / "dest");
        write("img/icons/logo.png", "logo");
        // No template mentions this file, so it can reach the destination only as a variant of
        // "logo.png".
        write("img/icons/logo.dark.png", "dark");
        // Has the same stem but another extension, and therefore must not be released.
        write("img/icons/logo.jpg", "other kind");
        write("img/2023.05/a.png", "a");
        write("tpl/index.html", R"(<img src="@/icons/logo.png"><img src='@/2023.05/a.png'>)");
        write("tpl/data.yaml", "icon: '@/icons/logo.png'");
        // This file and the next two refer to an image that does not exist. Reading any of them
        // would make the release fail, so success proves that they were left out.
        write("tpl/style.css", R"(x { background: url("@/nothere.png") })");
        write("tpl/.git/x.html", R"("@/nothere.png")");
        write("tpl/node_modules/y.js", R"("@/nothere.png")");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Replaces the content of an existing file, which the tests use to change an image or a
    // template between releases.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Hashes the source image at the moment of the call, so after an image is rewritten it returns
    // the new fingerprint. The file must exist, because the result is used unchecked.
    std::string fp(const std::string& rel) { return tavlon_utils::sha256_file(root_ / "img" / rel)->substr(0, 8); }
    utils::Result<void> release() {
        return img_assets::dist((root_ / "tpl").string(), (root_ / "img").string(), (root_ / "dest").string());
    }
    fs::path root_;
};

TEST_F(ReleaseTest, VariantsAreCopiedUnderFingerprintsWithTheManifest) {
    auto r = release();
    ASSERT_TRUE(r) << r.error().to_string();
    std::string logo = "icons/logo." + fp("icons/logo.png") + ".png";
    std::string dark = "icons/logo.dark." + fp("icons/logo.dark.png") + ".png";
    std::string a = "2023.05/a." + fp("2023.05/a.png") + ".png";
    EXPECT_EQ(read(root_ / "dest" / logo), "logo");
    EXPECT_EQ(read(root_ / "dest" / dark), "dark");
    EXPECT_EQ(read(root_ / "dest" / a), "a");
    EXPECT_FALSE(fs::exists(root_ / ("dest/icons/logo." + fp("icons/logo.jpg") + ".jpg")));
    // The whole text is compared, which fixes the order too: "2023.05" comes before "icons", and
    // "logo.dark.png" before "logo.png" because "d" sorts before "p".
    EXPECT_EQ(read(root_ / "dest/img-manifest.json"),
              "{\n  \"2023.05/a.png\": \"" + a + "\",\n  \"icons/logo.dark.png\": \"" + dark +
                  "\",\n  \"icons/logo.png\": \"" + logo + "\"\n}");

    // A second release copies nothing; a changed image gets a new name beside the old.
    auto before = fs::last_write_time(root_ / "dest" / logo);
    ASSERT_TRUE(release());
    // An unchanged write time shows that the existing target was left alone.
    EXPECT_EQ(fs::last_write_time(root_ / "dest" / logo), before);
    write("img/icons/logo.png", "changed");
    ASSERT_TRUE(release());
    // The variable still holds the name made from the old content, while the next check computes
    // the new one.
    EXPECT_TRUE(fs::exists(root_ / "dest" / logo));
    EXPECT_TRUE(fs::exists(root_ / ("dest/icons/logo." + fp("icons/logo.png") + ".png")));
}

TEST_F(ReleaseTest, FailuresAndRefusals) {
    // Removes the templates with valid references, so the first release finds none and leaves
    // "{}", the manifest that the failing cases must not alter.
    fs::remove_all(root_ / "tpl");
    write("tpl/empty.html", "no images");
    ASSERT_TRUE(release());
    EXPECT_EQ(read(root_ / "dest/img-manifest.json"), "{}");

    struct Case {
        std::string text, error;
    };
    const std::vector<Case> cases = {
        {R"("@/missing.png")", "not found file " + (root_ / "img/missing.png").string()},
        {R"("@/../outside.png")", "invalid image reference: ../outside.png"},
        {R"("@/icons/../../outside.png")", "invalid image reference: icons/../../outside.png"},
        {R"("@/a\b.png")", "invalid image reference: a\\b.png"},
        {R"("@//etc/x.png")", "invalid image reference: /etc/x.png"},
    };
    // This file lies where the ".." references lead, so they are refused for their form and not
    // because the target is missing.
    write("outside.png", "x");
    for (const auto& k : cases) {
        // Every case overwrites the same template, leaving exactly one bad reference in the tree
        // at a time.
        write("tpl/bad.html", k.text);
        auto r = release();
        ASSERT_FALSE(r) << k.text;
        EXPECT_EQ(r.error().to_string(), k.error);
        EXPECT_EQ(read(root_ / "dest/img-manifest.json"), "{}");  // the previous manifest stays
    }
    auto missing = img_assets::dist((root_ / "tpl").string(), (root_ / "img").string(), (root_ / "nope").string());
    ASSERT_FALSE(missing);
    // Compares only the message added by the path check, leaving out the system's own error text.
    EXPECT_EQ(missing.error().message(), "invalid path: " + (root_ / "nope").string());
}

}  // namespace
