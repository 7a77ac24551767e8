// A pack tree on disk: the directories and codes found, lookups of key path + code,
// load errors, and a tree whose links form a cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "i18n/src/lang.hpp"
#include "i18n/src/setup.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kPacks = std::string(SORVIK_TEST_DATA) + "/fixtures/packs";

// A temporary directory for one test, removed with its contents when the object goes out of scope,
// also after a failed ASSERT.
class Scratch {
public:
    Scratch() {
        std::random_device rd;
        // Two random numbers in the name keep parallel test runs from sharing a directory.
        path = fs::temp_directory_path() / ("i18n-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Missing parent directories are created first, because ofstream creates only the file. Binary
    // mode writes the bytes unchanged, which the invalid UTF-8 case relies on.
    void write(const std::string& relative, const std::string& text) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << text;
    }
    fs::path path;
};

// Comparing the debug texts checks paths, codes and both orders at once. The root's first code is
// "" because the name ".md" sorts before names that start with a letter. "docs" lists "en" twice,
// as happens when two names, such as "en.md" and "en.md.md", reduce to the same code.
TEST(LangSourceDirectory, ListsEveryDirectoryWithItsCodes) {
    auto metas = i18n::LangSourceDirectory::create(kPacks).all_language();
    ASSERT_TRUE(metas) << metas.error().to_string();
    std::vector<std::string> debug;
    for (const auto& meta : *metas) debug.push_back(meta.debug());
    EXPECT_EQ(debug, (std::vector<std::string>{
                         R"(LangSourceMeta { path: "", codes: ["", "default", "en", "zh"] })",
                         R"(LangSourceMeta { path: ".hidden", codes: ["en"] })",
                         R"(LangSourceMeta { path: "blog", codes: ["en"] })",
                         R"(LangSourceMeta { path: "blog/2023", codes: ["en"] })",
                         R"(LangSourceMeta { path: "docs", codes: ["en", "en", "zh"] })",
                     }));
}

// Pins the lookup rules on the fixture tree: the part before the last "/" selects the directory,
// the rest is the key, and a failed lookup hands back the key path it was given.
TEST(LangBundle, LooksUpKeyPathsByLanguage) {
    auto bundle = i18n::LangBundle::create(i18n::LangSourceDirectory::create(kPacks));
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    struct Case {
        std::string key_path;
        std::string code;
        std::string text;
    };
    // An empty code selects the "default" pack. Blanks around a key path are ignored while
    // searching, yet a miss returns the text with its blanks: "  blog/2023/Title\t" is found, "
    // blog/Missing " comes back unchanged.
    const std::vector<Case> cases = {
        {"Hello", "en", "Hello *world*"},
        {"Hello", "zh", "你好"},
        {"Hello", "", "Hello from the default pack"},
        {"Hello", "default", "Hello from the default pack"},
        {"/Hello", "en", "Hello *world*"},
        {"Home #", "en", "The home page"},
        {"Dup", "en", "second"},
        {"Title", "en", "Setext body\n\n## Sub\nMore under the setext heading"},
        {"List", "en", "- a\n- b"},
        {"Markup", "en", "<b>bold</b>"},
        {"blog/Title", "en", "Blog title"},
        {"blog/2023/Title", "en", "Posts of 2023"},
        {"  blog/2023/Title\t", "en", "Posts of 2023"},
        {".hidden/Secret", "en", "hidden dir message"},
        {"docs/Doc", "en", "en doc"},
        {"docs/Doc", "zh", "zh doc"},
        // No fallback to another language, the default pack or a parent directory.
        {"Home #", "zh", "Home #"},
        {"blog/Hello", "en", "blog/Hello"},
        {"blog/2023/Missing", "en", "blog/2023/Missing"},
        {"  blog/Missing ", "en", "  blog/Missing "},
        {"nowhere/Title", "en", "nowhere/Title"},
        // Not stored: empty message, empty key, text before the first heading.
        {"Empty", "en", "Empty"},
        {"Last", "en", "Last"},
        {"", "en", ""},
        // The pack named ".md" has the empty code, which lookups never use.
        {"Hello", "fr", "Hello"},
    };
    for (const Case& c : cases) EXPECT_EQ(i18n::lang(*bundle, c.key_path, c.code), c.text) << c.key_path << " @" << c.code;
    // Reading the maps directly is the way to show that the pack with the empty code was loaded,
    // since lang() turns "" into the default pack.
    EXPECT_EQ(bundle->dirs.at("").packs.at("").at("Hello"), "empty code");
}

// Each failing tree has its own root, so that one broken pack cannot hide the error expected from
// another. The messages are compared in full, path included.
TEST(LangBundle, LoadErrors) {
    Scratch scratch;
    scratch.write("file.txt", "x");
    auto not_dir = i18n::LangBundle::create(i18n::LangSourceDirectory::create((scratch.path / "file.txt").string()));
    ASSERT_FALSE(not_dir);
    EXPECT_EQ(not_dir.error().to_string(), "language path not a directory: " + (scratch.path / "file.txt").string());

    auto missing = i18n::LangBundle::create(i18n::LangSourceDirectory::create((scratch.path / "none").string()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "language path not a directory: " + (scratch.path / "none").string());

    // The byte 0xff cannot occur in valid UTF-8, so the file exists and opens but its text is
    // refused.
    scratch.write("bad/en.md", "# A\n\xff\n");
    auto not_utf8 = i18n::LangBundle::create(i18n::LangSourceDirectory::create((scratch.path / "bad").string()));
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().to_string(),
              "stream did not contain valid UTF-8, path: " + (scratch.path / "bad" / "en.md").string());

    // "en.md.md" has the code "en", so its pack is read from "en.md".
    scratch.write("twice/en.md.md", "# A\na\n");
    // Listing this tree succeeds; the failure comes when the code "en" is turned back into the
    // name "en.md", which does not exist.
    auto twice = i18n::LangBundle::create(i18n::LangSourceDirectory::create((scratch.path / "twice").string()));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().to_string(), "No such file or directory, path: " + (scratch.path / "twice" / "en.md").string());

    // Calls the source directly, without a listing. Creating it checks nothing, so the absent
    // directory "x" shows up only when the file is read.
    auto absent = i18n::LangSourceDirectory::create(scratch.path.string()).get_data("x", "en");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().to_string(), "No such file or directory, path: " + (scratch.path / "x" / "en.md").string());
}

// The walk goes from the root into "a", where "up" leads back to the root. The root is still open
// at that point, so "up" is not entered and loading finishes.
TEST(LangBundle, LinkCycleEnds) {
    Scratch scratch;
    scratch.write("a/en.md", "# K\nin a\n");
    fs::create_directory_symlink(scratch.path, scratch.path / "a" / "up");
    fs::create_directory_symlink(scratch.path / "a", scratch.path / "self");
    auto bundle = i18n::LangBundle::create(i18n::LangSourceDirectory::create(scratch.path.string()));
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    EXPECT_EQ(i18n::lang(*bundle, "a/K", "en"), "in a");
    // "self" links to "a", which is not open above it, so it is read once more.
    EXPECT_EQ(i18n::lang(*bundle, "self/K", "en"), "in a");
    // The link is left out altogether, rather than being recorded as a directory without packs.
    EXPECT_FALSE(bundle->dirs.contains("a/up"));
}

TEST(SetupConf, SharedIsEmptyUntilRegistered) {
    // The slot is shared by the whole process, so settings registered by an earlier test would
    // otherwise still be there.
    i18n::setup::SHARED_SETTINGS.reset();
    EXPECT_EQ(i18n::setup::SetupConf::shared(), nullptr);
    auto bundle = std::make_shared<const i18n::LangBundle>();
    i18n::setup::SetupConf::register_({bundle});
    ASSERT_NE(i18n::setup::SetupConf::shared(), nullptr);
    // Compares pointers: the snapshot must share the registered bundle, not hold an equal copy.
    EXPECT_EQ(i18n::setup::SetupConf::shared()->bundle, bundle);
}

}  // namespace
