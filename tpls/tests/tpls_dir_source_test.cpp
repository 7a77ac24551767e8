/*
 * Builds small file trees in a scratch directory and checks what the template source reads by
 * name, what it lists, and how the directory walk treats links and unreadable directories. Each
 * test makes its own ScratchDir, so none relies on files left by another. A root that does not
 * exist yields no value from get and an empty list from iter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tpls/src/dir_walk.hpp"
#include "tpls/src/tpl_dir_source.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using tpls::TplDirSource;
using tpls_test::ScratchDir;

TEST(TplDirSourceTest, GetReadsRegularFilesOnly) {
    ScratchDir dir;
    dir.write("a.txt", "alpha");
    dir.write("sub/b.json", "{}");
    TplDirSource source(dir.str());
    EXPECT_EQ(source.get("a.txt"), "alpha");
    EXPECT_EQ(source.get("sub/b.json"), "{}");
    EXPECT_FALSE(source.get("sub")) << "a directory is no file";
    EXPECT_FALSE(source.get("missing.txt"));
    EXPECT_FALSE(TplDirSource((dir.path() / "nope").string()).get("a.txt"));
}

TEST(TplDirSourceTest, IterListsFilesAtEveryDepthInNameOrder) {
    ScratchDir dir;
    // The expected order compares whole paths byte by byte: '.' sorts before 'A', 'A' before 'a',
    // and a/c/d.svg before a/z.md although it lies deeper.
    for (const char* name : {"b.html", "a/z.md", "a/c/d.svg", ".hidden/x.html", "A.txt"}) dir.write(name, "x");
    EXPECT_EQ(TplDirSource(dir.str()).iter(),
              (std::vector<std::string>{".hidden/x.html", "A.txt", "a/c/d.svg", "a/z.md", "b.html"}));
    EXPECT_TRUE(TplDirSource((dir.path() / "nope").string()).iter().empty());
}

TEST(TplDirSourceTest, FollowsLinksButEndsOnLinkCycles) {
    ScratchDir dir;
    dir.write("tpl/page.html", "p");
    dir.write("shared/part.html", "s");
    // Link targets resolve from the directory holding the link, so ".." inside tpl means the
    // scratch root.
    fs::create_directory_symlink("..", dir.path() / "tpl" / "up");       // cycle through the parent
    fs::create_directory_symlink(".", dir.path() / "tpl" / "self");      // cycle onto itself
    fs::create_directory_symlink("../shared", dir.path() / "tpl" / "shared");  // an ordinary link
    fs::create_symlink("missing.html", dir.path() / "tpl" / "dangling.html");
    auto names = TplDirSource((dir.path() / "tpl").string()).iter();
    // "up" leads to the walk's parent, which is not an ancestor of the walk's root, so
    // it is entered once; its "tpl" is the walk's root again and is not re-entered.
    EXPECT_EQ(names, (std::vector<std::string>{"page.html", "shared/part.html", "up/shared/part.html"}));
}

TEST(DirWalkTest, FailModeReportsUnreadableDirectories) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    ScratchDir dir;
    dir.write("locked/a.html", "a");
    // With no permissions the directory cannot be listed: Fail gives up the whole walk, while Skip
    // returns the rest, here nothing.
    fs::permissions(dir.path() / "locked", fs::perms::none);
    EXPECT_FALSE(tpls::walk_regular_files(dir.path(), tpls::WalkErrors::Fail));
    auto skipped = tpls::walk_regular_files(dir.path(), tpls::WalkErrors::Skip);
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->empty());
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
}

}  // namespace
