// Unpacking theme archives: every supported kind and compression, the permission bits,
// replacing earlier files, and the entries refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "sorvik-publish/src/theme/entry_check.hpp"
#include "sorvik-publish/src/theme/extract.hpp"
#include "sorvik-publish/tests/read_file.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"
#include "sorvik-publish/tests/theme_archives.hpp"

namespace {

namespace fs = std::filesystem;
using test_archive::Entry;
using test_archive::Method;

using test_files::slurp;

// lstat reports on a link itself rather than its target. The mask keeps the set-ID and sticky
// bits, so a test can notice them; a missing path leaves st zeroed and gives 0.
mode_t perm_of(const fs::path& p) {
    struct stat st{};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Writes `entries` as the archive `name` in the current directory.
fs::path build(const std::string& name, const std::vector<Entry>& entries, Method zip_method = Method::Deflate) {
    // The name picks the format through the same function the extractor's tests cover, so a name
    // and its contents agree. A name of no known kind falls through to plain tar.
    auto kind = theme::archive_kind_of(name);
    if (kind == theme::ArchiveKind::Zip)
        test_archive::write_zip(name, entries, zip_method);
    else
        test_archive::write_tar(name, entries, kind == theme::ArchiveKind::TarGz);
    // Absolute, so the result still names the archive if the current directory changes.
    return fs::absolute(name);
}

TEST(ThemeArchiveKind, ByNameEndingInAnyCase) {
    using K = theme::ArchiveKind;
    struct Case {
        const char* name;
        std::optional<K> kind;
    } cases[] = {
        {"t.zip", K::Zip},       {"T.ZIP", K::Zip},       {"t.tar.gz", K::TarGz}, {"t.TAR.Gz", K::TarGz},
        {"theme.TGZ", K::TarGz}, {"t.tar", K::Tar},       {"t.tar.zip", K::Zip},  {"t.7z", std::nullopt},
        {"t.gz", std::nullopt},  {"zip", std::nullopt},   {"t.tar.bz2", std::nullopt}, {"", std::nullopt},
    };
    // The final ending decides, so t.tar.zip is a zip. The dot is needed, which leaves "zip"
    // without a kind, and .gz counts only after .tar.
    for (const auto& c : cases) EXPECT_EQ(theme::archive_kind_of(c.name), c.kind) << c.name;
}

TEST(ThemeEntryRules, PathsThatStayInside) {
    struct Case {
        const char* path;
        bool is_dir, allowed;
    } cases[] = {
        {"vamto/index.html", false, true}, {"./vamto/a.css", false, true}, {"a//b", false, true},
        {"a/b/", true, true},              {"./", true, true},             {"./", false, false},
        {".", false, false},               {"", false, false},             {"..", true, false},
        {"../x", false, false},            {"a/../b", false, false},       {"a/..", true, false},
        {"/etc/passwd", false, false},     {"//x", false, false},          {"..foo/x", false, true},
        {"a/..b", false, true},
    };
    // A ".." counts only as a whole component: "a/../b" is refused although it would stay inside,
    // while "..foo/x" and "a/..b" are ordinary names. "./" names the root itself, so it is allowed
    // for a directory and refused for a file.
    for (const auto& c : cases) EXPECT_EQ(theme::entry_path_allowed(c.path, c.is_dir), c.allowed) << c.path;
}

class ThemeExtract : public TempWorkspace {
protected:
    void SetUp() override {
        // Must come first: it changes into the scratch directory, and "theme" is created relative
        // to that.
        TempWorkspace::SetUp();
        mkdirs("theme");
    }
};

// Covers an executable, a non-ASCII name, a file of 40006 bytes, an empty file and a private
// directory. The parents templates, bin and assets have no entries of their own, so extraction has
// to create them.
const std::vector<Entry> kTree = {
    Entry::dir("vamto/"),
    Entry::file("vamto/templates/index.html", "<h1>{{ title }}</h1>\n"),
    Entry::file("vamto/bin/run.sh", "#!/bin/sh\n", 0755),
    Entry::file("vamto/assets/主题.css", std::string(40000, 'x') + "body{}"),
    Entry::file("vamto/empty.txt", ""),
    Entry::dir("vamto/locked/", 0700),
};

// Checks contents and modes against kTree, so a change to one has to be made in the other.
void expect_tree(const fs::path& theme) {
    EXPECT_EQ(slurp(theme / "vamto/templates/index.html"), "<h1>{{ title }}</h1>\n");
    EXPECT_EQ(slurp(theme / "vamto/assets/主题.css"), std::string(40000, 'x') + "body{}");
    EXPECT_TRUE(fs::is_regular_file(theme / "vamto/empty.txt"));
    EXPECT_EQ(perm_of(theme / "vamto/bin/run.sh"), 0755u);
    EXPECT_EQ(perm_of(theme / "vamto/templates/index.html"), 0644u);
    EXPECT_EQ(perm_of(theme / "vamto/locked"), 0700u);
}

// The method matters for the zip cases alone; build ignores it for tar names.
TEST_F(ThemeExtract, EveryKindAndCompression) {
    struct Case {
        const char* name;
        Method method;
    } cases[] = {
        {"t.tar", Method::Stored},     {"t.tar.gz", Method::Stored},  {"t.TGZ", Method::Stored},
        {"stored.zip", Method::Stored}, {"deflate.ZIP", Method::Deflate}, {"bzip2.zip", Method::Bzip2},
        {"zstd.zip", Method::Zstd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate output directory for each case keeps files of an earlier round from
        // satisfying expect_tree.
        fs::path out = dir_ / "out" / c.name;
        mkdirs(out);
        auto archive = build(c.name, kTree, c.method);
        auto r = theme::extract_archive(archive, out);
        ASSERT_TRUE(r) << r.error().to_string();
        expect_tree(out);
    }
}

TEST_F(ThemeExtract, SpecialBitsAreDropped) {
    for (const char* name : {"t.tar", "t.zip"}) {
        SCOPED_TRACE(name);
        fs::path out = dir_ / "out" / name;
        mkdirs(out);
        auto archive = build(name, {Entry::dir("shared/", 03775), Entry::file("shared/su", "x", 04755),
                                    Entry::file("sg", "y", 02711)});
        ASSERT_TRUE(theme::extract_archive(archive, out));
        // 03775 is set-group-ID and sticky on top of 0775, and just the permission part may
        // remain. The files do the same: 04755 becomes 0755 and 02711 becomes 0711.
        EXPECT_EQ(perm_of(out / "shared"), 0775u);
        EXPECT_EQ(perm_of(out / "shared/su"), 0755u);
        EXPECT_EQ(perm_of(out / "sg"), 0711u);
    }
}

TEST_F(ThemeExtract, ReplacesFilesOfTheArchiveAndKeepsTheOthers) {
    // index.html is also in kTree and must be overwritten; mine.html is not, so it shows that the
    // existing directory is added to rather than replaced.
    touch("theme/vamto/templates/index.html", "old");
    touch("theme/vamto/templates/mine.html", "kept");
    auto archive = build("t.tgz", kTree);
    ASSERT_TRUE(theme::extract_archive(archive, "theme"));
    expect_tree("theme");
    EXPECT_EQ(slurp("theme/vamto/templates/mine.html"), "kept");
}

TEST_F(ThemeExtract, DotEntryOfTheArchiveRootIsAccepted) {
    // "./" stands for the target directory, which already exists, so extraction must neither
    // refuse it nor fail on it.
    auto archive = build("t.tar", {Entry::dir("./"), Entry::file("./a.txt", "a")});
    ASSERT_TRUE(theme::extract_archive(archive, "theme"));
    EXPECT_EQ(slurp("theme/a.txt"), "a");
}

// Each harmful entry follows a harmless one: the archive is refused and neither is written.
TEST_F(ThemeExtract, HarmfulEntriesRefusedBeforeAnythingIsWritten) {
    // The directory exists beforehand, so an escaping write would succeed and be seen instead of
    // failing for want of a parent. From theme, both "../outside/evil" and
    // "vamto/../../outside/evil" lead to it.
    mkdirs("outside");
    std::string outside = (dir_ / "outside/evil").string();
    struct Case {
        const char* label;
        Entry entry;
        bool tar_only;
    } cases[] = {
        {"parent", Entry::file("../outside/evil", "x"), false},
        {"climbing later", Entry::file("vamto/../../outside/evil", "x"), false},
        {"absolute", Entry::file(outside, "x"), false},
        {"symlink", Entry::symlink("vamto/link", dir_.string() + "/outside"), false},
        {"relative symlink", Entry::symlink("vamto/up", ".."), false},
        {"hard link", Entry::hardlink_to("vamto/hard", outside), true},
        {"fifo", Entry{"vamto/pipe", "", mode_t(S_IFIFO | 0644), {}}, true},
        {"parent dir", Entry::dir("../outside/d/"), false},
    };
    for (const auto& c : cases) {
        for (const char* name : {"t.tar", "t.tar.gz", "t.zip"}) {
            // write_zip has no form for a hard link and would pack a plain empty file, which is no
            // reason for a refusal.
            if (c.tar_only && std::string_view(name) == "t.zip") continue;
            SCOPED_TRACE(std::string(c.label) + " in " + name);
            auto archive = build(name, {Entry::file("vamto/first.html", "first"), c.entry});
            auto r = theme::extract_archive(archive, "theme");
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), "Invalid file path");
            // first.html comes earlier in the archive, so an empty directory proves that the
            // entries were all checked before the first write. It also means the next round needs
            // no cleanup.
            EXPECT_TRUE(fs::is_empty("theme"));
            EXPECT_TRUE(fs::is_empty("outside"));
        }
    }
}

TEST_F(ThemeExtract, NeverWritesThroughALinkAlreadyInTheDirectory) {
    mkdirs("outside");
    // The link is put there by the test, not by the archive. The entry's own path is harmless and
    // passes the path rules, so the refusal has to come from looking at what is on disk.
    fs::create_directory_symlink(dir_ / "outside", "theme/vamto");
    auto archive = build("t.tar", {Entry::file("vamto/index.html", "x")});
    auto r = theme::extract_archive(archive, "theme");
    EXPECT_FALSE(r);
    EXPECT_TRUE(fs::is_empty("outside"));
}

TEST_F(ThemeExtract, UnreadableArchives) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: libarchive's own words
    } cases[] = {
        {"t.7z", "7z", "unsupported archive type: t.7z"},
        {"t.rar", "", "unsupported archive type: t.rar"},
        {"t.zip", "<html>Not Found</html>", ""},
        {"t.tgz", "not gzip at all", ""},
        {"t.tar", std::string(1024, '\x7f'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        touch(c.name, c.bytes);
        auto r = theme::extract_archive(fs::absolute(c.name), "theme");
        ASSERT_FALSE(r);
        // Names of an unsupported kind have a fixed message to compare in full. For the others the
        // wording belongs to libarchive, so failing without writing anything is enough.
        if (!c.message.empty()) EXPECT_EQ(r.error().to_string(), c.message);
        EXPECT_TRUE(fs::is_empty("theme"));
    }
}

}  // namespace
