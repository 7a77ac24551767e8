// The navigation and query functions and the site's date filter.
#include "sorvik-publish/tests/engine_call_test_support.hpp"
#include "sorvik-publish/tests/posts_test_support.hpp"
#include "sorvik-publish/src/tpl_extend/nav_functions.hpp"

namespace {

using engine_call::args_of;
using engine_call::chain;

using posts_test::PostsTest;
using temra::Json;

// An unset prefix and an empty one are different states: the first makes the function fail, the
// second gives an empty text. The first call therefore has to run while no prefix is stored.
TEST_F(PostsTest, BaseUrl) {
    tpl_extend::FuncBaseUrl f;
    EXPECT_EQ(chain(f.call(args_of({})).error()), "base url not initialize");
    base_prefix("");
    EXPECT_EQ(*f.call(args_of({})), "");
    // The trailing slash is dropped when the prefix is set, so "/docs/" comes out as "/docs" and a
    // path that starts with "/" can follow it directly.
    base_prefix("/docs/");
    EXPECT_EQ(*f.call(args_of({})), "/docs");
    // The shared text follows the prefix too.
    EXPECT_EQ(**f.call_shared(args_of({})), "/docs");
    // call_shared has already handed out "/docs" here. It is asked before call this time, so a
    // text kept from the earlier ask would show up as a mismatch.
    base_prefix("/x/");
    EXPECT_EQ(**f.call_shared(args_of({})), "/x");
    EXPECT_EQ(*f.call(args_of({})), "/x");
    // Once the prefix is gone, the shared text handed out before must not be served either.
    tpl_extend::BASE_URL_PREFIX.reset();
    EXPECT_EQ(chain(f.call_shared(args_of({})).error()), "base url not initialize");
}

// The trail is built from the index posts of the directories on the way to the post, such as
// guide/guide.md or install/index.md. A directory without one, like the root here, adds no item.
TEST_F(PostsTest, Breadcrumbs) {
    post("guide/guide.md", "");
    post("guide/install/index.md", "");
    post("guide/install/linux.md", "");
    post("guide/install/install.md", "");
    post("top.md", "");
    post("q/q.md", "");
    post("q/x.md", "");
    // The slug of q/q.md is "q", so this rule gives "/q.html?from=q". Its query is what makes the
    // path parameter join with "&" instead of "?".
    site_config("directory:\n  - {path: /q/, url: \"{{slug}}.html?from=q\"}\n");
    ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    // The path value is percent-encoded in full, with "/" as %2F and "." as %2E.
    const std::string guide = "/guide.html?path=%2Fguide%2Fguide%2Emd";
    // The title of this item is the directory name "install", while the URL uses the file's slug
    // "index".
    const std::string install = "/index.html?path=%2Fguide%2Finstall%2Findex%2Emd";
    const Json home = {{"title", "Home"}, {"url", "/"}};
    struct Case {
        Json args, expected;
    };
    // The items of breadcrumb.base come first in the trail. One may be an object or a [title, url]
    // pair, and both come out as an object. A braced list of string pairs would build an object,
    // as it does for home, so the pair is spelled with Json::array.
    const std::vector<Case> cases = {
        {{{"path", "/guide/install/linux.md"}},
         Json::array({{{"title", "guide"}, {"url", guide}}, {{"title", "install"}, {"url", install}}})},
        {{{"path", "/guide/install/linux.md"}, {"__cfg", {{"breadcrumb", {{"base", {home}}}}}}},
         Json::array({home, {{"title", "guide"}, {"url", guide}}, {{"title", "install"}, {"url", install}}})},
        {{{"path", "/guide/guide.md"}}, Json::array({{{"title", "guide"}, {"url", guide}}})},
        {{{"path", "/guide/install/install.md"}}, Json::array({{{"title", "guide"}, {"url", guide}}})},
        {{{"path", "/top.md"}, {"__cfg", {{"breadcrumb", {{"base", Json::array({Json::array({"Home", "/"})})}}}}}}, Json::array({home})},
        {{{"path", "/top.md"}}, Json::array()},
        // A url_path that has a query already gets "&path=".
        {{{"path", "/q/x.md"}}, Json::array({{{"title", "q"}, {"url", "/q.html?from=q&path=%2Fq%2Fq%2Emd"}}})},
    };
    for (const auto& k : cases) {
        auto r = tpl_extend::post_breadcrumb(args_of(k.args));
        ASSERT_TRUE(r) << chain(r.error());
        EXPECT_EQ(*r, k.expected) << k.args.dump();
    }
    struct Err {
        Json args;
        std::string expected;
    };
    // The path must be given and must belong to a loaded post. A malformed base item fails the
    // whole call; it is not skipped.
    const std::vector<Err> errors = {
        {Json::object(), "call post_breadcrumb failed / need path parameter"},
        {{{"path", "/none.md"}}, "call post_breadcrumb failed / not found post: /none.md"},
        {{{"path", "/top.md"}, {"__cfg", {{"breadcrumb", {{"base", {"Home"}}}}}}},
         "call post_breadcrumb failed / invalid breadcrumb config / invalid type: \"Home\", expected struct BreadcrumbItem"},
        {{{"path", "/top.md"}, {"__cfg", {{"breadcrumb", {{"base", {{{"title", "Home"}}}}}}}}},
         "call post_breadcrumb failed / invalid breadcrumb config / missing field `url`"},
    };
    for (const auto& k : errors) EXPECT_EQ(chain(tpl_extend::post_breadcrumb(args_of(k.args)).error()), k.expected);
}

// The links of the navigation post form a flat list in document order. The function looks for the
// current page in it and returns the neighbours as prev and next.
TEST_F(PostsTest, NavIndicator) {
    post("nav.md",
         "<a href=\"/a.html\">A</a> <a href=\"/blog/b.html\">B</a> <a href=\"/blog/%E4%B8%AD.html?x=1\">中</a> "
         "<a href=\"https://example.org/d.html\">D</a> <a href=\"/a.html\">A again</a>\n");
    // Links in the file may carry the prefix, but __page_path does not, so "/blog/b.html" has to
    // match the page "/b.html".
    base_prefix("/blog");
    ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    tpl_extend::FuncNavIndicator f;
    const Json a = {{"link", "/a.html"}, {"title", "A"}};
    const Json b = {{"link", "/blog/b.html"}, {"title", "B"}};
    // A link is returned as written, with its encoding and query. Just the comparison decodes it
    // and drops the query, which is how it matches "/中.html".
    const Json zh = {{"link", "/blog/%E4%B8%AD.html?x=1"}, {"title", "中"}};
    const Json again = {{"link", "/a.html"}, {"title", "A again"}};
    struct Case {
        std::string page;
        Json expected;
    };
    // The link to example.org is not part of the list: the entry after "中" is "A again", and
    // "/d.html" finds nothing. A page that is not listed gives an empty object and no error.
    const std::vector<Case> cases = {
        {"/a.html", {{"next", b}}},  // the first link to the page decides
        {"/b.html", {{"prev", a}, {"next", zh}}},
        {"/中.html", {{"prev", b}, {"next", again}}},
        {"/d.html", Json::object()},
        {"/none.html", Json::object()},
    };
    for (const auto& k : cases) {
        auto r = f.call(args_of({{"from_file", "/nav.md"}, {"__page_path", k.page}}));
        ASSERT_TRUE(r) << chain(r.error());
        EXPECT_EQ(*r, k.expected) << k.page;
    }
    EXPECT_EQ(chain(f.call(args_of({{"__page_path", "/a.html"}})).error()),
              "call nav_indicatory failed / parse nav_indicatory arguments failed / missing field `from_file`");
    // An empty from_file passes the argument parsing and fails one step later, when the post is
    // fetched, so the chain differs from that of a missing field.
    EXPECT_EQ(chain(f.call(args_of({{"from_file", ""}, {"__page_path", "/a.html"}})).error()),
              "call nav_indicatory failed / fetch post failed / post path required");
}

TEST_F(PostsTest, PageQueryAndDate) {
    tpl_extend::FuncPageQuery f;
    struct Case {
        Json args;
        std::string expected;
    };
    // The arguments are laid over the page's own query in __qs, so page=2 replaces page=1 while
    // lang stays. Without __qs the result is empty whatever else is passed. A number inside __qs
    // loses its value ("n="), but a number given as an argument is written out, 1.5 as "1%2E5".
    const std::vector<Case> cases = {
        {{{"__qs", {{"lang", "zh"}, {"page", "1"}}}, {"page", 2}}, "lang=zh&page=2"},
        {{{"__qs", Json::object()}, {"q", "a b"}, {"x", true}}, "q=a%20b&x=true"},
        {{{"__qs", Json::object()}}, ""},
        {{{"page", 2}}, ""},
        {{{"__qs", {{"n", 5}}}, {"z", 1.5}}, "n=&z=1%2E5"},
    };
    for (const auto& k : cases) EXPECT_EQ(*f.call(args_of(k.args)), k.expected) << k.args.dump();
    EXPECT_EQ(chain(f.call(args_of({{"__qs", Json::object()}, {"x", nullptr}})).error()),
              "invalid type of query paramater");

    // The site's zone (Asia/Chongqing by default) unless the template names one.
    EXPECT_EQ(*tpl_extend::date(0, args_of({{"format", "%Y-%m-%d %H"}})), "1970-01-01 08");
    EXPECT_EQ(*tpl_extend::date(0, args_of({{"format", "%H"}, {"timezone", "UTC"}})), "00");
    site_config("cfg:\n  timezone: America/New_York\n");
    // Second 0 is midnight UTC, which is 19:00 of the day before in New York. The next line shows
    // the same shift in the default date format.
    EXPECT_EQ(*tpl_extend::date(0, args_of({{"format", "%H"}})), "19");
    EXPECT_EQ(*tpl_extend::date(0, args_of({})), "1969-12-31");
    EXPECT_EQ(tpl_extend::date(0, args_of({{"format", 1}})).error().display(),
              "Filter `date` received an incorrect type for arg `format`: got `1` but expected a String");
}

// Formatted dates are kept per thread: asking again, with another pattern, other seconds
// or after the site's zone changed never gives a kept text of another question.
TEST_F(PostsTest, DatesAskedAgain) {
    struct Ask {
        Json value, args;
        std::string expected;
    };
    // Neighbouring asks differ in one respect, such as the seconds, the pattern or the zone, so a
    // kept text looked up by too little would give the answer of the ask before it.
    const std::vector<Ask> before = {
        {0, {{"format", "%H"}}, "08"},
        {0, {{"format", "%H"}}, "08"},
        {3600, {{"format", "%H"}}, "09"},
        {0, {{"format", "%H:%M"}}, "08:00"},
        {0, Json::object(), "1970-01-01"},
        {"1970-01-02", {{"format", "%d"}}, "02"},
        {0, {{"format", "%H"}, {"timezone", "UTC"}}, "00"},
    };
    // The second round repeats questions whose texts the first round may have kept, with other
    // questions asked in between.
    for (int round = 0; round < 2; ++round)
        for (const auto& k : before) EXPECT_EQ(*tpl_extend::date(k.value, args_of(k.args)), k.expected) << k.args.dump();
    site_config("cfg:\n  timezone: America/New_York\n");
    EXPECT_EQ(*tpl_extend::date(0, args_of({{"format", "%H"}})), "19");
    EXPECT_EQ(*tpl_extend::date(0, args_of({})), "1969-12-31");
    // Failures are worked out again each time.
    for (int round = 0; round < 2; ++round) {
        // Half a second is not accepted as a timestamp. The second round makes sure that the
        // failure was not kept as an empty text.
        EXPECT_FALSE(tpl_extend::date(0.5, args_of({{"format", "%H"}})));
        EXPECT_FALSE(tpl_extend::date(0, args_of({{"format", 1}})));
    }
}

}  // namespace
