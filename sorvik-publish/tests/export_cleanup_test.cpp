// The JSON clean-up after an export: top-level names ending ".json" only, links removed
// as links, and distribution directories that are never cleaned.
#include <gtest/gtest.h>

#include "sorvik-publish/src/export/export_all.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

namespace fs = std::filesystem;

using ExportCleanup = TempWorkspace;

TEST_F(ExportCleanup, TopLevelJsonNamesOnly) {
    touch("dist/img-manifest.json", "{}");
    touch("dist/.cache.json", "{}");
    touch("dist/dir.json/inner.txt", "x");
    touch("dist/[a].json", "{}");
    touch("dist/index.html", "<p>");
    touch("dist/json", "x");
    touch("dist/data.JSON", "x");
    touch("dist/sub/keep.json", "{}");
    touch("outside/target.json", "{}");
    fs::create_symlink(dir_ / "outside/target.json", "dist/link.json");
    fs::create_directory_symlink(dir_ / "outside", "dist/linkdir.json");

    ASSERT_TRUE(export_::remove_json_files("dist///"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("dist")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data.JSON", "index.html", "json", "sub"}));
    EXPECT_TRUE(fs::exists("dist/sub/keep.json"));
    EXPECT_TRUE(fs::exists("outside/target.json")) << "a link goes, not what it points to";
}

TEST_F(ExportCleanup, RefusedDirectories) {
    for (const char* dist : {"", "/", "//", "/./"}) {
        auto r = export_::remove_json_files(dist);
        ASSERT_FALSE(r) << dist;
        EXPECT_EQ(r.error().to_string(), std::string("refuse to clean the distribution directory: ") + dist);
    }
    EXPECT_TRUE(export_::remove_json_files("missing/"));
}

TEST(ExportPort, FirstBindablePortFrom1025) {
    auto port = export_::available_port();
    ASSERT_TRUE(port);
    EXPECT_GE(*port, 1025);
}

}  // namespace
