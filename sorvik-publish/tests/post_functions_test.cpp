// The post template functions over a published collection.
#include "sorvik-publish/tests/engine_call_test_support.hpp"
#include "sorvik-publish/tests/posts_test_support.hpp"
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"

namespace {

using engine_call::args_of;
using engine_call::chain;

using posts_test::PostsTest;
using temra::Json;

// The order of the list is kept, because the caller also checks which post comes first.
std::vector<std::string> paths_of(const Json& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p["path"]);
    return out;
}

// Files are written in SetUp but loaded by publish(), so a test can ask before there is a
// collection, or rewrite a file and load again. The function objects live through the whole test,
// across such reloads.
class PostFunctionsTest : public PostsTest {
protected:
    void SetUp() override {
        PostsTest::SetUp();
        post("a.md", "---\ntitle: A\ntags: [x, y]\nweight: 2\n---\n");
        post("b.md", "---\ntitle: B\ntags: [y, z]\n---\n");
        post("draft.md", "---\ntitle: D\ndraft: true\n---\n");
        post("docs/docs.md", "---\ntitle: Docs\n---\n");
        // This file is not expected in any list below, not even when drafts are shown: the count
        // is then four, namely a, b, draft and docs.
        post("_hidden.md", "");
        base_prefix("");
        // These rules also work backwards: a page URL such as "/docs/index" is traced through them
        // to the directory whose index post is wanted.
        site_config("directory:\n  - {path: /docs/, url: \"/docs/{{slug}}.html\"}\n  - {path: /, url: \"/{{slug}}.html\"}\n");
    }
    void publish() { ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string())); }

    tpl_extend::FuncPosts posts_;
    tpl_extend::FuncPostsTagSet tags_;
    tpl_extend::FuncPostMeta meta_;
    tpl_extend::FuncPostDetail detail_;
    tpl_extend::FuncPostExist exist_;
};

// Without a collection the two list functions give empty arrays, while the functions about a
// single post fail. post_exist fails as well, so "false" keeps the meaning that a collection was
// searched.
TEST_F(PostFunctionsTest, BeforeAnyCollectionIsLoaded) {
    EXPECT_EQ(*posts_.call(args_of({})), Json::array());
    EXPECT_EQ(*tags_.call(args_of({})), Json::array());
    EXPECT_EQ(chain(meta_.call(args_of({{"path", "/a.md"}})).error()), "fetch post failed / no posts found");
    EXPECT_EQ(chain(exist_.call(args_of({{"path", "/a.md"}})).error()), "no post found");
}

TEST_F(PostFunctionsTest, PostsSelectsWithTheArgumentsThatReadAndIgnoresTheRest) {
    publish();
    struct Case {
        Json args;
        std::vector<std::string> expected;
    };
    // An argument of the wrong type counts as not given: the string "y" for tags selects all
    // posts, and so does a list with one number in it, even though "z" alone would match b.md. An
    // empty tag list does read, and selects nothing. With dir "/" and a recursive that is not a
    // boolean, just the posts directly in the root are found.
    const std::vector<Case> cases = {
        {Json::object(), {"/a.md", "/b.md", "/docs/docs.md"}},
        {{{"tags", Json::array()}}, {}},
        {{{"tags", "y"}}, {"/a.md", "/b.md", "/docs/docs.md"}},
        {{{"tags", {"z"}}}, {"/b.md"}},
        {{{"tags", {"z", 1}}}, {"/a.md", "/b.md", "/docs/docs.md"}},
        {{{"dir", 5}}, {"/a.md", "/b.md", "/docs/docs.md"}},
        {{{"dir", "/docs"}}, {"/docs/docs.md"}},
        {{{"dir", "/"}, {"recursive", "yes"}}, {"/a.md", "/b.md"}},
        {{{"dir", "/"}, {"recursive", true}}, {"/a.md", "/b.md", "/docs/docs.md"}},
    };
    for (const auto& k : cases) {
        auto r = posts_.call(args_of(k.args));
        ASSERT_TRUE(r) << k.args.dump();
        // The weight puts a first; b and docs were written in that order within a second
        // or so, so compare the rest as a set.
        auto got = paths_of(*r);
        auto expected = k.expected;
        // The expected lists have a.md first and the others in alphabetical order. The size check
        // matters for an empty result, where begin() + 1 would lie past the end.
        if (got.size() > 1) std::sort(got.begin() + 1, got.end());
        EXPECT_EQ(got, expected) << k.args.dump();
        for (const auto& p : *r) EXPECT_FALSE(p.contains("content_html"));
    }
    // Drafts only while SORVIK_DRAFT is exactly "1", read at every call.
    ::setenv("SORVIK_DRAFT", "1", 1);
    // No publish() comes between these calls, so drafts are held in the collection and filtered
    // out at the time of the call.
    EXPECT_EQ(posts_.call(args_of({}))->size(), 4u);
    ::setenv("SORVIK_DRAFT", "true", 1);
    EXPECT_EQ(posts_.call(args_of({}))->size(), 3u);
}

// One collection builds each selection's array once and shares it with every render;
// the next load starts afresh, and a render still holding the old array keeps it whole.
TEST_F(PostFunctionsTest, PostsSharesEachSelectionUntilTheNextLoad) {
    ASSERT_TRUE(posts_.shares_result());
    publish();
    auto all = *posts_.call_shared(args_of({}));
    // Pointers are compared here, so it must be the very same array and not an equal one. The next
    // line compares contents, as call returns a Json.
    EXPECT_EQ(*posts_.call_shared(args_of({})), all);
    EXPECT_EQ(*posts_.call(args_of({})), *all);
    auto docs = *posts_.call_shared(args_of({{"dir", "/docs"}}));
    EXPECT_NE(docs, all);
    EXPECT_EQ(paths_of(*docs), (std::vector<std::string>{"/docs/docs.md"}));
    EXPECT_EQ(*posts_.call_shared(args_of({{"dir", "/docs"}})), docs);

    // docs still holds the array of the first load while the file changes and a new collection
    // takes over.
    post("docs/docs.md", "---\ntitle: Docs again\n---\n");
    publish();
    auto reloaded = *posts_.call_shared(args_of({{"dir", "/docs"}}));
    EXPECT_NE(reloaded, docs);
    EXPECT_EQ((*reloaded)[0]["title"], "Docs again");
    EXPECT_EQ((*docs)[0]["title"], "Docs");

    // Selections past the collection's budget are built for each call and not kept, so
    // arguments from outside cannot grow the memory without end.
    const size_t records = tpl_extend::POSTS.load()->items().size();
    // The budget follows the number of loaded posts. The "/docs" selection asked after the reload
    // is already kept, so the loop below, with as many new selections as the budget, more than
    // fills it.
    const size_t budget = records * tpl_extend::PostsJson::kBudgetPerRecord + tpl_extend::PostsJson::kBudgetBase;
    // Each index names another directory that does not exist, which makes a distinct selection
    // with an empty result.
    auto nowhere = [&](size_t i) { return *posts_.call_shared(args_of({{"dir", "/nowhere" + std::to_string(i)}})); };
    for (size_t i = 0; i < budget; ++i) EXPECT_EQ(nowhere(i)->size(), 0u);
    EXPECT_EQ(nowhere(0), nowhere(0));
    // Both temporaries live until the end of the comparison, so two separately built arrays cannot
    // share an address by chance.
    EXPECT_NE(nowhere(budget), nowhere(budget));
    EXPECT_EQ(*nowhere(budget), Json::array());
}

TEST_F(PostFunctionsTest, TagSetHoldsEveryTagOnce) {
    publish();
    // The order of the set is not promised, hence the sort. Tag y appears in both a.md and b.md
    // but is listed once.
    auto tags = tags_.call(args_of({}))->get<std::vector<std::string>>();
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"x", "y", "z"}));
    // The set is the collection's: shared until the next load, which shows a new tag.
    EXPECT_EQ(*tags_.call_shared(args_of({})), tpl_extend::POSTS.load()->tag_set());
    EXPECT_EQ(**tags_.call_shared(args_of({})), *tags_.call(args_of({})));
    post("c.md", "---\ntitle: C\ntags: [w]\n---\n");
    publish();
    tags = tags_.call(args_of({}))->get<std::vector<std::string>>();
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"w", "x", "y", "z"}));
}

TEST_F(PostFunctionsTest, MetaAndDetailFindOnePostOrSayWhy) {
    publish();
    struct Case {
        Json args;
        std::string expected;  // the path found, or the error chain
    };
    // An empty path means the page's own post, found through __page_path_base, but a missing path
    // is an error. Only a whole last segment "index" is recognised, so "/docs/reindex" and
    // "/docs/indexindex" are refused. A path that names a directory gives its index post. A null
    // lazy_img and a blank exclude_tags are accepted.
    const std::vector<Case> cases = {
        {{{"path", "/a.md"}}, "/a.md"},
        {{{"path", "/docs/"}}, "/docs/docs.md"},
        // The page's own post: the URL without its "index" segment, mapped to a directory.
        {{{"path", ""}, {"__page_path_base", "/docs/index"}}, "/docs/docs.md"},
        {{{"path", ""}, {"__page_path_base", "/index"}}, "fetch post failed / not found post, "},
        {{{"path", ""}, {"__page_path_base", "/docs/reindex"}},
         "fetch post failed / try resolve post path failed, url: /docs/reindex"},
        {{{"path", ""}, {"__page_path_base", "/docs/indexindex"}},
         "fetch post failed / try resolve post path failed, url: /docs/indexindex"},
        {{{"path", ""}}, "fetch post failed / post path required"},
        {{{"path", "/nope.md"}}, "fetch post failed / not found post, /nope.md"},
        {Json::object(), "fetch post failed / parse post fetch arguments failed / missing field `path`"},
        {{{"path", 3}},
         "fetch post failed / parse post fetch arguments failed / invalid type: integer `3`, expected a string"},
        {{{"path", "/a.md"}, {"lazy_img", "no"}},
         "fetch post failed / parse post fetch arguments failed / invalid type: string \"no\", expected a boolean"},
        {{{"path", "/a.md"}, {"exclude_tags", {"x"}}},
         "fetch post failed / parse post fetch arguments failed / invalid type: sequence, expected a string"},
        {{{"path", "/a.md"}, {"lazy_img", nullptr}, {"exclude_tags", "   "}}, "/a.md"},
    };
    for (const auto& k : cases) {
        // post_meta and post_detail must agree on the lookup and on the wording of its errors, so
        // each case runs through both by way of the base class.
        for (const temra::Function* f : {static_cast<const temra::Function*>(&meta_), static_cast<const temra::Function*>(&detail_)}) {
            auto r = f->call(args_of(k.args));
            EXPECT_EQ(r ? (*r)["path"].get<std::string>() : chain(r.error()), k.expected) << k.args.dump();
        }
    }
    // post_detail renders the content on a copy; the collection never carries it.
    auto detail = detail_.call(args_of({{"path", "/b.md"}, {"__page_path", "/x.html"}}));
    ASSERT_TRUE(detail) << chain(detail.error());
    // b.md has front matter and no body, so the field is present with an empty text.
    EXPECT_EQ((*detail)["content_html"], "");
    EXPECT_EQ(*detail_.call(args_of({{"path", "/b.md"}, {"__page_path", "/x.html"}})), *detail);
    EXPECT_FALSE(tpl_extend::POSTS.load()->search_by_path("/b.md")->content_html);
    EXPECT_FALSE((*meta_.call(args_of({{"path", "/b.md"}}))).contains("content_html"));
    // The collection still knows b.md, but post_detail needs the file itself, so HTML made by the
    // calls above must not hide that it is gone. The end of the message is left open.
    std::filesystem::remove(post_dir_ / "b.md");
    EXPECT_TRUE(chain(detail_.call(args_of({{"path", "/b.md"}})).error())
                    .starts_with("fetch post failed / read post content failed / "));

    // The index rule of "/" looks for "/.md" or an index post of the root.
    post("index.md", "");
    publish();
    // The same arguments failed in the case list above, when the root had no index post.
    EXPECT_EQ((*meta_.call(args_of({{"path", ""}, {"__page_path_base", "/index"}})))["path"], "/index.md");
}

TEST_F(PostFunctionsTest, ExistAnswersForTheGivenPathOnly) {
    publish();
    struct Case {
        Json args;
        std::string expected;
    };
    // Unlike post_meta, an empty path is not replaced by the page's own post: "/docs/index" would
    // lead to docs.md, yet the answer is false. A missing path and one that is not a string give
    // the same error.
    const std::vector<Case> cases = {
        {{{"path", "/a.md"}}, "true"},
        {{{"path", "/nope.md"}}, "false"},
        {{{"path", ""}, {"__page_path_base", "/docs/index"}}, "false"},
        {Json::object(), "required path parameter"},
        {{{"path", 1}}, "required path parameter"},
    };
    for (const auto& k : cases) {
        auto r = exist_.call(args_of(k.args));
        EXPECT_EQ(r ? r->dump() : chain(r.error()), k.expected) << k.args.dump();
    }
}

}  // namespace
