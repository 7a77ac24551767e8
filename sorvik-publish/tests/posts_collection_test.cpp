// The post collection: reading one post, the walk, selection and the lookups.
#include <sys/stat.h>

#include "sorvik-publish/tests/posts_test_support.hpp"
#include "sorvik-publish/src/tpl_extend/file_times.hpp"

namespace {

using posts_test::PostsTest;
using tpl_extend::PostItem;
using nlohmann::json;

// With no front matter, each field falls back: title and slug come from the file name without its
// extension, dates from the file system, and the rest stay empty or zero.
TEST_F(PostsTest, FileWithoutFrontMatterTakesItsNameAndFileTimes) {
    auto file = post("notes.md", "# Notes\n\nbody\n");
    auto posts = load();
    ASSERT_EQ(posts.items().size(), 1u);
    const PostItem& p = posts.items()[0];
    // The expected times are read from the file itself, not from a clock, so the result does not
    // depend on when the test runs.
    auto times = *tpl_extend::read_file_times(file);
    EXPECT_EQ(p.title, "notes");
    EXPECT_EQ(p.slug, "notes");
    EXPECT_EQ(p.meta, json::object());
    EXPECT_EQ(p.summary, "");
    EXPECT_TRUE(p.tags.empty());
    EXPECT_EQ(p.weight, 0);
    EXPECT_FALSE(p.draft);
    EXPECT_EQ(p.date, times.created);
    EXPECT_EQ(p.update_time, times.modified);
    EXPECT_EQ(p.dir, "/");
    EXPECT_EQ(p.path, "/notes.md");
    EXPECT_EQ(p.url_path, "/notes.html");
    EXPECT_EQ(p.file, std::filesystem::canonical(file));
    // The id's value is not pinned, only its form: 32 characters, none of them outside lower-case
    // hexadecimal.
    EXPECT_EQ(p.id.size(), 32u);
    EXPECT_EQ(p.id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The serialised form has exactly the 13 members.
    json j = p.to_json();
    // A member added to or dropped from to_json() fails here, so a change to the serialised form
    // has to be a deliberate one.
    EXPECT_EQ(j.size(), 13u);
    EXPECT_FALSE(j.contains("content_html"));
    EXPECT_EQ(j["path"], "/notes.md");
}

// Each row is one post file and the record expected from it. The rows share one directory and one
// load, so their names must differ and no row may hold a block that fails to parse.
TEST_F(PostsTest, FrontMatterFillsTheRecord) {
    struct Case {
        std::string name;
        std::string text;
        // A slug given as a string is trimmed but otherwise kept ("My Page"). Without a usable one
        // it is made from the title, as in c.md, where the number 5 is passed over and "Two Words"
        // gives "two-words".
        std::string title, slug;
        // What is left once the known keys are taken out. A weight or draft of the wrong type
        // stays here under its own key, while a slug or tags value that cannot be used disappears,
        // as the rows c.md, e.md and g.md show.
        json meta;
        // All or nothing: one entry that is not a string, as in [a, 1], leaves the post without
        // tags, and so does a bare string.
        std::vector<std::string> tags;
        // Only integers that fit 64 signed bits count. 18446744073709551615 is 2^64 - 1, so g.md
        // gets weight 0 and the number stays in meta.
        std::int64_t weight;
        bool draft;
    };
    const std::vector<Case> cases = {
        {"a.md", "---\ntitle: Hello World\nsummary: S\nextra: 1\n---\nbody", "Hello World", "hello-world",
         {{"extra", 1}}, {}, 0, false},
        {"b.md", "---\ntitle: T\nslug: '  My Page '\n---\n", "T", "My Page", json::object(), {}, 0, false},
        {"c.md", "---\ntitle: Two Words\nslug: 5\n---\n", "Two Words", "two-words", json::object(), {}, 0, false},
        {"d.md", "---\nweight: 2.5\ndraft: 'yes'\n---\n", "d", "d", {{"weight", 2.5}, {"draft", "yes"}}, {}, 0, false},
        {"e.md", "---\nweight: '3'\ntags: single\n---\n", "e", "e", {{"weight", "3"}}, {}, 0, false},
        {"f.md", "---\nweight: -7\ndraft: true\ntags: [a, b]\n---\n", "f", "f", json::object(), {"a", "b"}, -7, true},
        {"g.md", "---\nweight: 18446744073709551615\ntags: [a, 1]\n---\n", "g", "g",
         {{"weight", 18446744073709551615ull}}, {}, 0, false},
        {"h.md", "---\ntitle: 中文 标题\n---\n", "中文 标题", "zhong-wen-biao-ti", json::object(), {}, 0, false},
        {"i.md", "---\ntitle: Party 🎉 time\n---\n", "Party 🎉 time", "party-party-popper-time", json::object(), {}, 0,
         false},
        // Leading blank lines and indentation, an opening line of four hyphens.
        {"j.md", "\n\n  ----\ntitle: Indented\n---\n", "Indented", "indented", json::object(), {}, 0, false},
        // Three hyphens inside a value end the block there.
        {"k.md", "---\ntitle: a---b: c\n---\n", "a", "a", json::object(), {}, 0, false},
        // A block of white space and comments only is an empty mapping.
        {"l.md", "---\n# nothing\n---\nbody", "l", "l", json::object(), {}, 0, false},
        // An empty block is not closed by its second line; without later hyphens there
        // is no front matter.
        {"m.md", "---\n---\nbody", "m", "m", json::object(), {}, 0, false},
        // Thematic breaks in a body are Markdown, not front matter.
        {"n.md", "# Title\n\n---\nSome prose here.\n---\n", "n", "n", json::object(), {}, 0, false},
        // Two dots before the extension both go.
        {"o..md", "", "o", "o", json::object(), {}, 0, false},
    };
    for (const auto& k : cases) post(k.name, k.text);
    auto posts = load();
    // Stops the test if a file was skipped or an extra one picked up, before the rows are looked
    // at singly.
    ASSERT_EQ(posts.items().size(), cases.size());
    for (const auto& k : cases) {
        const PostItem* p = posts.search_by_path("/" + k.name);
        // Must be fatal: the checks below dereference p.
        ASSERT_TRUE(p) << k.name;
        EXPECT_EQ(p->title, k.title) << k.name;
        EXPECT_EQ(p->slug, k.slug) << k.name;
        EXPECT_EQ(p->meta, k.meta) << k.name;
        EXPECT_EQ(p->tags, k.tags) << k.name;
        EXPECT_EQ(p->weight, k.weight) << k.name;
        EXPECT_EQ(p->draft, k.draft) << k.name;
    }
    // The table has no summary column, so the one row that sets a summary is checked here.
    EXPECT_EQ(posts.search_by_path("/a.md")->summary, "S");
}

// Dates are turned into seconds while the posts are read, so the zone must be configured before
// load(). The first half runs with no configuration and thus in the default zone, eight hours
// ahead of UTC.
TEST_F(PostsTest, FrontMatterDatesInTheConfiguredZone) {
    post("a.md", "---\ndate: 2024-03-09\n---\n");
    post("b.md", "---\ndate: 2024-03-09 08:30\nupdate_time: 2024-03-10T00:00:00Z\n---\n");
    post("c.md", "---\ndate: next tuesday\n---\n");
    {
        auto posts = load();
        const PostItem* a = posts.search_by_path("/a.md");
        EXPECT_EQ(a->date, 1709913600);  // 2024-03-08 16:00:00 UTC
        // a.md names no update time, so it takes the post's date and not the file's modification
        // time.
        EXPECT_EQ(a->update_time, 1709913600);
        EXPECT_FALSE(a->meta.contains("date"));
        const PostItem* b = posts.search_by_path("/b.md");
        // Midnight local time plus 8.5 hours: 1709913600 + 30600 = 1709944200.
        EXPECT_EQ(b->date, 1709944200);  // 00:30 UTC
        // The trailing Z carries its own offset, so this one is not shifted by the zone.
        EXPECT_EQ(b->update_time, 1710028800);
        const PostItem* c = posts.search_by_path("/c.md");
        // Text that is no date is kept in meta, and the post's date falls back to the file's
        // creation time.
        EXPECT_EQ(c->meta["date"], "next tuesday");
        EXPECT_EQ(c->date, tpl_extend::read_file_times(c->file)->created);
    }
    // A zone that is not known: every date stays in meta, the load succeeds.
    site_config("cfg:\n  timezone: Mars/Olympus\n");
    // A second load is needed, since the records of the first already hold finished numbers.
    auto posts = load();
    const PostItem* a = posts.search_by_path("/a.md");
    EXPECT_EQ(a->meta["date"], "2024-03-09");
    EXPECT_EQ(a->date, tpl_extend::read_file_times(a->file)->created);
}

// A first good load fills the slot. After that each row adds one bad file, expects the load to
// fail with that file's path, and checks that the slot still holds what it held before.
TEST_F(PostsTest, BrokenPostFailsTheWholeLoadAndThePreviousCollectionStays) {
    post("good.md", "---\ntitle: Good\n---\n");
    ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    auto before = tpl_extend::POSTS.load();
    ASSERT_EQ(before->items().size(), 1u);

    struct Case {
        // Searched for within the full error text, so it may leave out what follows, as the
        // duplicate-key row does with the parser's reason.
        std::string name, text, message;
    };
    // In turn: a block that is a plain string and not a mapping, a key given twice, and a body
    // whose byte E9 is followed by a line break and so is not valid UTF-8.
    const std::vector<Case> cases = {
        {"prose.md", "---\njust a line of prose\n---\n",
         "parse doc mete content failed: just a line of prose\n: invalid type: string \"just a line of prose\", "
         "expected a map at line 1 column 1"},
        {"twice.md", "---\na: 1\na: 2\n---\n", "parse doc mete content failed: a: 1\na: 2\n"},
        {"bytes.md", "caf\xE9\n", "stream did not contain valid UTF-8"},
    };
    for (const auto& k : cases) {
        auto file = post(k.name, k.text);
        auto r = tpl_extend::load_posts(post_dir_.string());
        ASSERT_FALSE(r) << k.name;
        // message() gives only the outermost text, which names the file; the cause shows up in
        // to_string() below.
        EXPECT_EQ(r.error().message(), "load file failed, path: " + file.string());
        EXPECT_TRUE(r.error().to_string().find(k.message) != std::string::npos) << r.error().to_string();
        EXPECT_EQ(tpl_extend::POSTS.load(), before);
        // The bad file must go before the next row, or the next load could fail on this one and
        // report the wrong path.
        std::filesystem::remove(file);
    }
    // A directory that cannot be opened is reported with the bare system text, without the "load
    // file failed" wrapper.
    auto missing = tpl_extend::load_posts((root_ / "nope").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "No such file or directory");
}

TEST_F(PostsTest, LongFrontMatterIsQuotedToFiveHundredTwelveCharacters) {
    std::string block(600, 'x');
    std::string chinese;
    // The character takes three bytes, so 600 of them are 1800 bytes. The quote must keep 512
    // characters, or 1536 bytes; a cut at 512 bytes would stop inside the 171st character.
    for (int i = 0; i < 600; ++i) chinese += "中";
    auto file = post("long.md", "---\n" + chinese + "\n---\n");
    auto r = tpl_extend::Posts::create_from_dir(post_dir_.string());
    ASSERT_FALSE(r);
    std::string expected = "parse doc mete content failed: ";
    for (int i = 0; i < 512; ++i) expected += "中";
    // Equality, not a search, shows that nothing follows the 512th character.
    EXPECT_EQ(r.error().chain()[1], expected);
}

// Names are compared level by level, not as whole paths. The directory "a" comes before "a.md"
// because it is a prefix of it, whereas comparing whole paths would put "/a.md" first, as "." (2E)
// is lower than "/" (2F).
TEST_F(PostsTest, WalkVisitsNamesInByteOrderAndSkipsNonPosts) {
    // Passed over are c.MD, since the extension's case counts, .md, which has no name before the
    // extension, and notes.txt. x.md is a directory here and is entered like any other. Names with
    // "_" or a leading dot are still collected.
    for (std::string name : {"b.md", "B.md", "a/z.md", "a/b/y.md", "a.md", "c.MD", ".md", "x.md/inner.md", "_u.md",
                             ".hidden/h.md", "notes.txt"})
        post(name, "");
    ::symlink((post_dir_ / "a").c_str(), (post_dir_ / "link").c_str());
    // The symbolic link made above points at "a"; if the walk followed it, the same posts would
    // turn up again below /link/.
    auto posts = load();
    std::vector<std::string> expected = {"/.hidden/h.md", "/B.md", "/_u.md", "/a/b/y.md", "/a/z.md",
                                         "/a.md", "/b.md", "/x.md/inner.md"};
    EXPECT_EQ(paths(posts.items()), expected);
    // A post's dir begins and ends with a slash; for a post at the top it is just "/".
    EXPECT_EQ(posts.search_by_path("/a/b/y.md")->dir, "/a/b/");
}

// Ties are built on purpose: p, q and r share weight and update time, q and r share the date as
// well, so each later sort key gets to decide once. The loaded collection itself keeps hidden
// posts; fetch_items() leaves them out.
TEST_F(PostsTest, SelectionAndOrder) {
    post("blog/a/x.md", "---\nweight: 1\ntags: [c]\n---\n");
    // Hidden by "_" in three places: a directory, a nested directory and a file name.
    post("blog/_drafts/x.md", "");
    post("blog/a/_b/x.md", "");
    post("blog/_x.md", "");
    post("blog/p.md", "---\ndate: 2024-01-01\nupdate_time: 2024-02-01\ntags: [a, b]\n---\n");
    post("blog/q.md", "---\ndate: 2024-01-02\nupdate_time: 2024-02-01\ntags: [b]\n---\n");
    post("blog/r.md", "---\ndate: 2024-01-02\nupdate_time: 2024-02-01\ndraft: true\n---\n");
    // Shares the letters "/blog" with the selected directory but is not below it, so a plain
    // prefix match would wrongly include it.
    post("blog2/s.md", "---\nupdate_time: 2020-01-01\n---\n");
    post("_a/x.md", "");
    post("_x.md", "");
    auto posts = load();
    using Tags = std::optional<std::vector<std::string>>;
    struct Case {
        // Needs a leading slash, as "blog" selects nothing; a trailing one makes no difference.
        // Without a dir the whole collection is taken, nested posts included, even when recursive
        // is false.
        std::optional<std::string> dir;
        // No value means no filter, while an empty list matches nothing. One shared tag is enough:
        // {"z", "c"} finds the post tagged only c.
        Tags tags;
        bool drafts, recursive;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"/blog", std::nullopt, false, true, {"/blog/a/x.md", "/blog/q.md", "/blog/p.md"}},
        {"/blog/", std::nullopt, false, false, {"/blog/q.md", "/blog/p.md"}},
        // Equal weight and update time: the later date first; equal in all: walk order.
        {"/blog", std::nullopt, true, false, {"/blog/q.md", "/blog/r.md", "/blog/p.md"}},
        // A dir named "_…" may itself be selected: only the levels below it are checked.
        {"/blog/_drafts", std::nullopt, false, false, {"/blog/_drafts/x.md"}},
        {"blog", std::nullopt, false, true, {}},
        {std::nullopt, std::nullopt, false, false, {"/blog/a/x.md", "/blog/q.md", "/blog/p.md", "/blog2/s.md"}},
        {std::nullopt, Tags{{"b"}}, false, false, {"/blog/q.md", "/blog/p.md"}},
        {std::nullopt, Tags{{"z", "c"}}, false, false, {"/blog/a/x.md"}},
        {std::nullopt, Tags{std::vector<std::string>{}}, false, false, {}},
    };
    for (const auto& k : cases) {
        auto got = paths(posts.fetch_items(k.dir, k.tags, k.drafts, k.recursive));
        EXPECT_EQ(got, k.expected) << k.dir.value_or("(none)");
    }
}

// A path ending in a slash stands for a directory and finds its index.md or the file named like
// the directory; other paths must match in full, leading slash included.
TEST_F(PostsTest, LookupsByPathAndSuffix) {
    post("docs/a.md", "");
    post("docs/docs.md", "");
    post("guide/index.md", "");
    post("guide/guide.md", "");
    post("x/ba.md", "");
    auto posts = load();
    struct Case {
        std::string path;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"/docs/", "/docs/docs.md"},
        {"/docs/a.md", "/docs/a.md"},
        // The index post and the named file: whichever the walk met first.
        {"/guide/", "/guide/guide.md"},
        {"docs/a.md", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& k : cases) {
        const PostItem* p = posts.search_by_path(k.path);
        // A null result is mapped to nullopt, so hits and misses go through the same comparison.
        EXPECT_EQ(p ? std::optional<std::string>(p->path) : std::nullopt, k.found) << k.path;
    }
    std::filesystem::remove(post_dir_ / "guide/guide.md");
    // The collection loaded earlier still has guide.md, so a new one is read. The temporary lives
    // to the end of the statement, long enough for the returned pointer.
    EXPECT_EQ(load().search_by_path("/guide/")->path, "/guide/index.md");

    // Both docs/a.md and x/ba.md end in these letters; docs/a.md must be the answer. The result is
    // a path on disk, not a site path.
    EXPECT_EQ(posts.lookup_path_by_suffix("a.md"), std::filesystem::canonical(post_dir_ / "docs/a.md"));
    // The suffix may leave out ".md".
    EXPECT_EQ(posts.lookup_path_by_suffix("x/ba"), std::filesystem::canonical(post_dir_ / "x/ba.md"));
    EXPECT_EQ(posts.lookup_path_by_suffix("nothing"), std::nullopt);
}

}  // namespace
