// Post HTML: front matter, data cards, heading links, "~/" and normalised links, images,
// tag exclusion, formula blocks, note links and the include macro.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "base/src/log.hpp"
#include "sorvik-publish/src/config/config.hpp"
#include "sorvik-publish/src/render/reload_templates.hpp"
#include "sorvik-publish/src/render/tpls_slot.hpp"
#include "sorvik-publish/src/tpl_extend/content_inputs.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "sorvik-publish/src/tpl_extend/include_macro.hpp"
#include "sorvik-publish/src/tpl_extend/inner_link.hpp"
#include "sorvik-publish/src/tpl_extend/nav_functions.hpp"
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"
#include "sorvik-publish/src/tpl_extend/post_dom.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"
#include "sorvik-publish/src/tpl_extend/table.hpp"
#include "sorvik-publish/tests/engine_call_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using tpl_extend::ContentOptions;

// Each test gets a small site on disk, and the process-wide slots for arguments, prefix, templates
// and posts are filled from it. TearDown empties those slots, so a following test cannot see a
// site whose files are gone.
class PostHtmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs that run at the same time, and the counter
        // separates the tests within one of them.
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("sorvik-post-html-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_);
        // The temporary directory may itself be a symbolic link, and resolving it keeps the root
        // comparable with resolved file paths. canonical needs an existing path, so the directory
        // is created first.
        root_ = fs::canonical(root_);
        post_dir_ = root_ / "content/post";
        write("theme/t/sorvik-theme.yaml", "name: t\nrepository: r\n");
        write("theme/t/templates/page.html", "x");
        // The comment, the line breaks, the wide gaps and the pre element are there for the
        // whitespace expectations of the data card test.
        write("theme/t/templates/cards/pricing.dcard.html",
              "<!-- card -->\n<div class=\"card\">\n  <b>{{ plan }}</b>   {{ price }} {{ __lang | default(value=\"-\") }}\n  <pre> a  b </pre>\n</div>\n");
        write("content/post/notes/a.md", "post");
        write("content/post/notes/idea.md", "---\ntitle: Big Idea\n---\n");
        write("content/post/other/x.md", "---\ntitle: X\n---\n");
        // The "^" cells are the merge marks of the table include.
        write("content/post/notes/data.csv", "a,b\n1,^\n2,^\n");
        write("content/post/notes/part.md", "Included *text*");
        write("content/post/notes/self.md", "{{ sorvik::include(file=\"self.md\", as=\"md\") }}");
        write("content/post/notes/plain.txt", "a < b & c");
        // This file lies in the work directory but outside the post directory. It does exist, so a
        // link or include that leaves it alone does so because of its place.
        write("secret.txt", "secret");
        config::ServeArgs args;
        args.work_dir = root_.string();
        args.dist_dir = (root_ / "dist").string();
        args.theme = "t";
        args.base_prefix = "/blog/";
        tpl_extend::set_base_url_prefix(args.get_base_prefix());
        tpl_extend::SERVE_ARGS.store(args);
        // KeptHtmlShowsEveryChangedInput loads a site file with its own directory rule. Clearing
        // both configurations here keeps that rule out of the next test, which expects the default
        // URLs.
        config::PROJECT_CONFIG.reset();
        config::THEME_CONFIG.reset();
        ASSERT_TRUE(render::reload_templates(args));
        // The posts are loaded last, after their files are written and the arguments,
        // configuration and templates are in place.
        ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    }
    void TearDown() override {
        tpl_extend::SERVE_ARGS.reset();
        tpl_extend::BASE_URL_PREFIX.reset();
        tpl_extend::POSTS.reset();
        render::TPLS.reset();
        // With an error code the removal does not throw, so a failed cleanup cannot end the test
        // in an exception.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The path is relative to the site root, and an existing file is replaced. The stream is a
    // temporary that closes at the end of its statement, so the full text is on disk when the
    // function returns.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    // The Markdown is rendered as if it stood in notes/a.md, so relative targets start from the
    // notes directory. A failed rendering is reported and gives an empty text, which lets the
    // caller's checks go on.
    std::string html(const std::string& markdown, ContentOptions options = {}) {
        auto r = tpl_extend::PostItem::markdown_to_html(std::make_shared<const ContentOptions>(std::move(options)),
                                                        (post_dir_ / "notes/a.md").string(), markdown);
        EXPECT_TRUE(r) << r.error().to_string();
        return r ? *r : std::string();
    }

    fs::path root_, post_dir_;
};

TEST_F(PostHtmlTest, FrontMatterAndTheWrapper) {
    EXPECT_EQ(html("Hello"), "<p>Hello</p>\n");
    // The block between the "---" lines is cut off because it opens the text.
    EXPECT_EQ(html("---\ntitle: x\n---\nBody"), "<p>Body</p>\n");
    // Thematic breaks of a body are Markdown.
    EXPECT_EQ(html("Intro\n\n---\n\nMore\n\n---\n"), "<p>Intro</p>\n<hr />\n<p>More</p>\n<hr />\n");
}

// A fenced block marked dcard/pricing is parsed as data and rendered with the theme's pricing card
// template, and the result takes the place of the code block.
TEST_F(PostHtmlTest, DataCardsRenderThroughTheTheme) {
    ContentOptions page;
    page.context.emplace();
    page.context->insert("__lang", std::string("zh"));
    // The card's data has a price as well. The page's value wins, so the output says "page-price"
    // and not 9, while plan, which the page lacks, comes from the card.
    page.context->insert("price", std::string("page-price"));
    std::string out = html("Before\n\n```yaml dcard/pricing\nplan: Pro\nprice: 9\n```\n\nAfter", page);
    // The template's comment is gone and runs of whitespace have shrunk to one space, except
    // within pre, where both spaces between a and b remain.
    EXPECT_EQ(out, "<p>Before</p>\n<div class=\"card\"> <b>Pro</b> page-price zh <pre> a  b </pre> </div>\n<p>After</p>\n");
    // A card whose data is not a mapping, or whose template is missing, stays a code block;
    // the other card still renders.
    out = html("```json dcard/pricing\n[1]\n```\n\n```yaml dcard/nothere\na: 1\n```\n\n```yml dcard/pricing\nplan: B\nprice: 1\n```\n");
    // The word after the language in the fence line survives as data-meta when the block stays
    // code.
    EXPECT_NE(out.find("<code class=\"language-json\" data-meta=\"dcard/pricing\">[1]"), std::string::npos) << out;
    EXPECT_NE(out.find("<code class=\"language-yaml\" data-meta=\"dcard/nothere\">a: 1"), std::string::npos) << out;
    EXPECT_NE(out.find("<b>B</b>"), std::string::npos) << out;
}

TEST_F(PostHtmlTest, LinksAreResolvedAndNormalised) {
    struct Case {
        std::string href, expected;
    };
    // A fragment is decoded and matched against the headings: "#Some%20Heading" becomes the anchor
    // "some-heading", while one without a heading stays as it is. Dot segments are resolved, so in
    // "/x/./y/../z.html" the y and the ".." cancel out, and a leading ".." is dropped. An empty
    // segment as in "a//b" is kept.
    const std::vector<Case> cases = {
        {"#Some%20Heading", "#some-heading"},
        {"#missing", "#missing"},
        {"a b.html", "a%20b.html"},
        {"/x/./y/../z.html", "/x/z.html"},
        {"../up.html", "up.html"},
        {"?page=2", "?page=2"},
        {"https://example.org/a", "https://example.org/a"},
        {"a//b", "a//b"},
    };
    std::string md = "## Some Heading\n\n";
    // Raw anchors are used because a Markdown link cannot hold a bare space in its target, which
    // the "a b.html" case needs.
    for (const auto& k : cases) md += "<a href=\"" + k.href + "\">x</a>\n";

    std::string out = html(md);
    for (const auto& k : cases)
        EXPECT_NE(out.find("<a href=\"" + k.expected + "\">"), std::string::npos) << k.href << "\n" << out;
    // "~/" links go under the base prefix, on the DOM.
    auto doc = utils::html::Document::parse("<a href=\"~/a/b.html\">x</a><a href=\"~/~/x\">y</a>");
    // The heading list is empty and the prefix is passed in, so this call tests the rewriting
    // alone. A repeated "~/" counts once: "~/~/x" becomes "/blog/x".
    tpl_extend::rewrite_links(doc.root(), tpl_extend::HeadingAnchor(), "/blog");
    EXPECT_EQ(doc.html(), "<a href=\"/blog/a/b.html\">x</a><a href=\"/blog/x\">y</a>");
    // From Markdown: the renderer's "~" marks leave link targets alone, so "~/" links keep
    // their form up to the link pass, also beside a subscript or a second "~/" link.
    struct MarkdownCase {
        std::string markdown, expected;
    };
    const std::vector<MarkdownCase> from_markdown = {
        {"[a](~/docs/x.html)", "<p><a href=\"/blog/docs/x.html\">a</a></p>\n"},
        {"[a](~/docs/x.html) and <a href=\"~/docs/y.html\">b</a>, H~2~O",
         "<p><a href=\"/blog/docs/x.html\">a</a> and <a href=\"/blog/docs/y.html\">b</a>, H<sub>2</sub>O</p>\n"},
    };
    for (const auto& k : from_markdown) EXPECT_EQ(html(k.markdown), k.expected) << k.markdown;
}

TEST_F(PostHtmlTest, ImagesTagsAndFormulas) {
    VipsImage* img = nullptr;
    // The picture is twice as wide as it is high, 40 by 20, so asking for "20x" must give a height
    // of 10 by the same ratio. The vips calls take an open argument list that nullptr closes.
    ASSERT_EQ(vips_black(&img, 40, 20, nullptr), 0);
    ASSERT_EQ(vips_image_write_to_file(img, (post_dir_ / "notes/p.png").c_str(), nullptr), 0);
    g_object_unref(img);
    // From notes, "../../../" climbs over post and content to the site root, where secret.txt
    // really exists. As it lies outside the posts, its src must stay as written and gain no media
    // URL.
    std::string out = html("![a](p.png?20x)\n\n![b](../../../secret.txt)");
    EXPECT_NE(out.find("width=\"20px\""), std::string::npos) << out;
    EXPECT_NE(out.find("height=\"10px\""), std::string::npos) << out;
    EXPECT_NE(out.find("src=\"/blog/assets/media/"), std::string::npos) << out;
    EXPECT_NE(out.find("src=\"../../../secret.txt\""), std::string::npos) << out;

    ContentOptions excluded;
    // "private" matches a tag of that name, also among others as in "x private". The trailing
    // slash of "news/" makes it match tags below news, so "news/2023" is excluded while plain
    // "news" is kept.
    excluded.exclude_tags = std::vector<std::string>{"private", "news/"};
    // An excluded heading takes its section with it, up to the next heading of the same level: the
    // paragraph and the h3 under A go, and B stays. An element that already carries data-mark-del
    // in the source is removed in the same pass.
    out = html(
        "<h2 data-tags=\"x private\">A</h2>\n<p>in A</p>\n<h3>deeper</h3>\n<h2>B</h2>\n<p data-tags=\"news/2023\">n</p>\n"
        "<p data-tags=\"news\">kept</p>\n<p data-mark-del=\"1\">raw</p>\n",
        excluded);
    EXPECT_EQ(out.find("in A"), std::string::npos) << out;
    EXPECT_EQ(out.find("deeper"), std::string::npos) << out;
    EXPECT_EQ(out.find(">n<"), std::string::npos) << out;
    EXPECT_EQ(out.find("raw"), std::string::npos) << out;
    EXPECT_NE(out.find("<h2>B"), std::string::npos) << out;
    EXPECT_NE(out.find("kept"), std::string::npos) << out;
    // Without the option the raw mark stays.
    EXPECT_NE(html("<p data-mark-del=\"1\">raw</p>").find("raw"), std::string::npos);

    // A katex block gets an extra class on its pre element; the json block below shows that other
    // languages get none.
    EXPECT_NE(html("```katex\nx\n```").find("<pre class=\"lang-formula\"><code class=\"language-katex\">"),
              std::string::npos);
    EXPECT_NE(html("```json\n{}\n```").find("<pre><code class=\"language-json\">"), std::string::npos);
}

// inner_link_url turns a target into the URL and title of a loaded post. An empty result means
// that the target is not a link of this kind.
TEST_F(PostHtmlTest, NoteLinks) {
    std::string current = (post_dir_ / "notes/a.md").string();
    struct Case {
        std::string target;
        std::optional<std::string> url, title;
    };
    // The ".md" may be left out, and a leading "/" starts from the post directory. The slug comes
    // from the title, "Big Idea" giving "big-idea". The target's own query follows the path
    // parameter, and its fragment is turned into an anchor at the very end. __not_follow switches
    // the link off as a bare key but not as a value, as "x=__not_follow" shows. The dot in the
    // path value stays unescaped here, unlike in the breadcrumb URLs.
    const std::vector<Case> cases = {
        {"idea", "/blog/big-idea.html?path=%2Fnotes%2Fidea.md", "Big Idea"},
        {"./idea.md#Part Two", "/blog/big-idea.html?path=%2Fnotes%2Fidea.md#part-two", "Big Idea"},
        {"../other/x.md?k=v", "/blog/x.html?path=%2Fother%2Fx.md&k=v", "X"},
        {"/notes/idea", "/blog/big-idea.html?path=%2Fnotes%2Fidea.md", "Big Idea"},
        {"idea.md?x=__not_follow", "/blog/big-idea.html?path=%2Fnotes%2Fidea.md&x=__not_follow", "Big Idea"},
        {"idea.md?__not_follow", std::nullopt, std::nullopt},
        {"idea.md?...", std::nullopt, std::nullopt},
        {"https://example.org/x", std::nullopt, std::nullopt},
        {"a//b.md", std::nullopt, std::nullopt},
        {"notes/", std::nullopt, std::nullopt},
        {"?x=1", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
        {"mailto:x@y.org", std::nullopt, std::nullopt},
        {"../../../secret.txt", std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        auto r = extend::inner_link_url(current, k.target);
        EXPECT_EQ(r ? std::optional(r->url) : std::nullopt, k.url) << k.target;
        EXPECT_EQ(r ? r->title : std::nullopt, k.title) << k.target;
    }
    // A file that is not a post gets a media URL that keeps its extension, and no title. The part
    // in between is left open here.
    auto media = extend::inner_link_url(current, "data.csv");
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->url.starts_with("/blog/assets/media/") && media->url.ends_with(".csv")) << media->url;
    EXPECT_EQ(media->title, std::nullopt);
    // Through the renderer: a double-bracket link to a post gets its URL.
    EXPECT_NE(html("[[idea]]").find("href=\"/blog/big-idea.html?path=%2Fnotes%2Fidea.md\""), std::string::npos)
        << html("[[idea]]");
}

TEST_F(PostHtmlTest, IncludeForms) {
    struct Case {
        std::string call, expected;
    };
    // Without "as" the file is inserted as escaped text. code_lang ends up inside an attribute, so
    // its double quotes are escaped too. In the table, the "^" beside 1 widens that cell to two
    // columns, while the mark in the last row stays as text, which MergeRules also shows.
    const std::vector<Case> cases = {
        {"file=\"plain.txt\"", "a &lt; b &amp; c"},
        {"file=\"/notes/plain.txt\", as=\"code\", code_lang=\"json\"",
         "<pre><code class=\"language-json\">a &lt; b &amp; c</code></pre>"},
        {"file=\"plain.txt\", as=\"code\", code_lang='x\" onclick=\"y'",
         "<pre><code class=\"language-x&quot; onclick=&quot;y\">a &lt; b &amp; c</code></pre>"},
        {"file=\"data.csv\", as=\"table\", table_header=true, table_merge=\"^\"",
         "<table><tr><th>a</th><th>b</th></tr><tr><td colspan=2 align=\"center\">1</td></tr><tr><td>2</td><td>^</td></tr></table>"},
        {"file=\"part.md\", as=\"md\"", "<p>Included <em>text</em></p>\n"},
    };
    for (const auto& k : cases) {
        std::string out = html("{{ sorvik::include(" + k.call + ") }}");
        EXPECT_NE(out.find(k.expected), std::string::npos) << k.call << "\n" << out;
    }
    // Refused and failing includes leave the macro as written.
    for (std::string call : {"file=\"../../../secret.txt\"", "file=\"nope.txt\"", "file=\"data.csv\", as=\"Table\""}) {
        // The forms are matched by exact case, so "Table" is refused although data.csv exists. The
        // other two calls fail on the file: one lies outside the posts, the other does not exist.
        std::string out = html("{{ sorvik::include(" + call + ") }}");
        EXPECT_NE(out.find("sorvik::include"), std::string::npos) << call << "\n" << out;
    }
    // A file that includes itself ends at the nesting bound.
    std::string out = html("{{ sorvik::include(file=\"self.md\", as=\"md\") }}");
    // Unlike the refused includes above, the innermost level must leave no macro text behind.
    EXPECT_EQ(out.find("sorvik::include"), std::string::npos) << out;
}

// A post's HTML is kept by its collection between asks (post_detail, nav_indicator):
// every input it was made from shows on the next ask once it changes, without a reload
// of the posts unless the input is the collection itself; HTML made with cards,
// includes or a logged line is made again on every ask.
TEST_F(PostHtmlTest, KeptHtmlShowsEveryChangedInput) {
    // The two links draw on different inputs: the first needs the linked post and the site's URL
    // rule, the second the base prefix.
    const std::string body = "[I](idea.md) <a href=\"~/h.html\">H</a>\n";
    // "kept" is later replaced by "KEPT", which has the same length, so the file size alone cannot
    // reveal the change.
    write("content/post/notes/k.md", "---\ntitle: K\n---\nkept " + body);
    write("content/post/notes/card.md", "```yaml dcard/pricing\nplan: Pro\nprice: 9\n```\n");
    write("content/post/notes/inc.md", "{{ sorvik::include(file=\"part.md\", as=\"md\") }}");
    write("content/post/notes/warn.md", "[N](nothere.md)\n");
    ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    // One options object serves all asks, so a new result is never due to changed options.
    const auto options = std::make_shared<ContentOptions>();
    // The collection is fetched anew on each ask, so a step that reloads the posts is answered by
    // the new one. A failure returns a fresh empty text, which the checks can still dereference.
    auto ask = [&](const std::string& path) {
        auto posts = tpl_extend::POSTS.load();
        auto r = posts->content_html(*posts->search_by_path(path), options);
        EXPECT_TRUE(r) << r.error().to_string();
        return r ? *r : std::make_shared<const std::string>();
    };
    const std::string idea = "<a href=\"/blog/big-idea.html?path=%2Fnotes%2Fidea.md\" title=\"Big Idea\">I</a>";
    struct Step {
        std::string what;
        std::function<void()> change;
        std::string path, expected;
        // True if a second ask without a change must return the same string object, false if it
        // must be made again.
        bool kept;
    };
    // The steps build on one another, so their order matters: the prefix stays "/docs" after the
    // third step, and the "n/" rule stays after the fourth. The links to idea.md still begin with
    // "/blog" there, so they do not take their prefix from set_base_url_prefix.
    const std::vector<Step> steps = {
        {"first ask", [] {}, "/notes/k.md", "kept " + idea + " <a href=\"/blog/h.html\">H</a>", true},
        {"the file, same size", [&] { write("content/post/notes/k.md", "---\ntitle: K\n---\nKEPT " + body); },
         "/notes/k.md", "KEPT " + idea, true},
        {"the base prefix", [] { tpl_extend::set_base_url_prefix("/docs"); }, "/notes/k.md",
         "<a href=\"/docs/h.html\">H</a>", true},
        {"the site file", [&] {
             write("sorvik.yaml", "directory:\n  - {path: /notes/, url: \"n/{{slug}}.html\"}\n");
             // An ASSERT inside a lambda leaves just the lambda, so the checks of the step still
             // run after a failure.
             ASSERT_TRUE(config::load_config(root_ / "sorvik.yaml"));
         }, "/notes/k.md", "/blog/n/big-idea.html?path=", true},
        // Without the linked file the link stays as written, with a warning each time.
        {"a linked file removed", [&] { fs::remove(post_dir_ / "notes/idea.md"); }, "/notes/k.md",
         "<a href=\"idea.md\">I</a>", false},
        {"a linked file back", [&] { write("content/post/notes/idea.md", "---\ntitle: Big Idea\n---\n"); },
         "/notes/k.md", "title=\"Big Idea\">I</a>", true},
        {"the posts reloaded", [&] {
             // The new title is expected together with the reload, since a linked post's title
             // comes from the collection.
             write("content/post/notes/idea.md", "---\ntitle: Bigger Idea\n---\n");
             ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
         }, "/notes/k.md", "title=\"Bigger Idea\">I</a>", true},
        {"the templates reloaded", [&] { ASSERT_TRUE(render::reload_templates(*tpl_extend::SERVE_ARGS.load())); },
         "/notes/k.md", "title=\"Bigger Idea\">I</a>", true},
        {"a card", [] {}, "/notes/card.md", "<b>Pro</b>", false},
        {"the card's template", [&] {
             write("theme/t/templates/cards/pricing.dcard.html", "<i>{{ plan }}</i>");
             ASSERT_TRUE(render::reload_templates(*tpl_extend::SERVE_ARGS.load()));
         }, "/notes/card.md", "<i>Pro</i>", false},
        {"an include", [] {}, "/notes/inc.md", "Included <em>text</em>", false},
        {"the included file", [&] { write("content/post/notes/part.md", "Included *TEXT*"); }, "/notes/inc.md",
         "Included <em>TEXT</em>", false},
        {"a warning", [] {}, "/notes/warn.md", "<a href=\"nothere.md\">N</a>", false},
    };
    // Holding the previous result keeps its memory in use, so a newly made string cannot get the
    // same address and pass for the old one.
    std::shared_ptr<const std::string> last;
    for (const auto& k : steps) {
        k.change();
        auto first = ask(k.path);
        // Each step must yield a new string object even when the text is the same, as after the
        // template reload, where the HTML does not change at all.
        EXPECT_NE(first, last) << k.what;
        EXPECT_NE(first->find(k.expected), std::string::npos) << k.what << "\n" << *first;
        auto again = ask(k.path);
        EXPECT_EQ(*again, *first) << k.what;
        // Equal pointers mean that the kept HTML was served; equal text alone was checked one line
        // before.
        EXPECT_EQ(again == first, k.kept) << k.what;
        last = again;
    }

    // post_detail gives the kept HTML; a navigation post's links follow its file.
    tpl_extend::FuncPostDetail detail;
    auto r = detail.call(engine_call::args_of({{"path", "/notes/k.md"}}));
    ASSERT_TRUE(r) << engine_call::chain(r.error());
    // Without content options in its arguments, post_detail must give the same HTML as the asks
    // above with default options.
    EXPECT_EQ((*r)["content_html"], *ask("/notes/k.md"));
    EXPECT_EQ((*r)["title"], "K");
    write("content/post/nav.md", "<a href=\"/a.html\">A</a> <a href=\"/b.html\">B</a>\n");
    // The collection learns of a new file by loading. The later rewrite of nav.md needs no load,
    // because the file is already known.
    ASSERT_TRUE(tpl_extend::load_posts(post_dir_.string()));
    tpl_extend::FuncNavIndicator nav;
    // A page without a next link gives an empty text, so a mismatch shows up in the comparison and
    // not as an exception.
    auto next_of = [&](const std::string& page) {
        auto n = nav.call(engine_call::args_of({{"from_file", "/nav.md"}, {"__page_path", page}}));
        EXPECT_TRUE(n) << engine_call::chain(n.error());
        return n && n->contains("next") ? (*n)["next"]["title"].get<std::string>() : std::string();
    };
    EXPECT_EQ(next_of("/a.html"), "B");
    // The second ask can be answered from the kept HTML and must agree with the first.
    EXPECT_EQ(next_of("/a.html"), "B");
    // The new text has the same length as the old one, so here too the size does not give the
    // change away.
    write("content/post/nav.md", "<a href=\"/a.html\">A</a> <a href=\"/c.html\">C</a>\n");
    EXPECT_EQ(next_of("/a.html"), "C");
}

// What a rendering records goes to the innermost recorder of its thread; a logged line or
// another collection makes it unrepeatable.
TEST(ContentInputs, RecordIntoTheInnermost) {
    const tpl_extend::Posts posts, other;
    tpl_extend::ContentInputs::not_repeatable();  // none active: nothing happens
    // From here on this object is the thread's recorder. One created in an inner scope takes over
    // until that scope ends, and then this one records again.
    tpl_extend::ContentInputs outer(&posts);
    EXPECT_TRUE(outer.repeatable());
    {
        tpl_extend::ContentInputs inner(&posts);
        tpl_extend::ContentInputs::not_repeatable();
        EXPECT_FALSE(inner.repeatable());
    }
    // The mark set within the scope stayed with the inner recorder.
    EXPECT_TRUE(outer.repeatable());
    // Reading the collection that the recorder was created for is expected and leaves the
    // rendering repeatable.
    tpl_extend::ContentInputs::posts_read(&posts);
    EXPECT_TRUE(outer.repeatable());
    // A missing file is recorded too, so HTML that was made without it can be noticed as stale
    // once the file appears. Asking twice for the same path leaves one check, hence two checks for
    // three calls.
    tpl_extend::ContentInputs::file_looked_at("/nonexistent-sorvik-path");
    tpl_extend::ContentInputs::file_looked_at("/nonexistent-sorvik-path");
    tpl_extend::ContentInputs::file_looked_at("/");
    auto checks = outer.take_checks();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_FALSE(checks[0].exists);
    EXPECT_TRUE(checks[1].exists);
    // holds() looks at the disk again and compares it with what was recorded; neither path has
    // changed in between.
    EXPECT_TRUE(checks[0].holds() && checks[1].holds());
    {
        tpl_extend::ContentInputs inner(&posts);
        // HTML that depends on a second collection cannot be kept by the first.
        tpl_extend::ContentInputs::posts_read(&other);
        EXPECT_FALSE(inner.repeatable());
    }
    {
        tpl_extend::ContentInputs inner(&posts);
        // A log line reaches the enclosing recorder as well as the innermost one, unlike the
        // direct not_repeatable call above.
        utils::log::write(utils::log::Level::Info, "test", "a line");
        EXPECT_FALSE(inner.repeatable());
    }
    EXPECT_FALSE(outer.repeatable());  // the line was logged while it recorded too
}

TEST(IncludeTables, MergeRules) {
    // Each cell starts with a span of one row and one column, so a larger span in the output comes
    // from the merge.
    auto cells = [](std::vector<std::vector<std::string>> rows) {
        table::Table t;
        for (auto& row : rows) {
            t.emplace_back();
            for (auto& c : row) t.back().push_back(table::TableCell{c, 1, 1});
        }
        return t;
    };
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::string expected;
    };
    // A mark joins the cell above it or to its left, and a joined cell is not written. In the
    // second case a takes the whole block, which leaves an empty second row. In the third the
    // block also holds b, so a grows downwards and the mark beside it stays as text. A mark with
    // no cell to join, as in the top left corner, is plain text, and tables of one row or one
    // column are left alone.
    const std::vector<Case> cases = {
        {{{"a", "b"}, {"^", "c"}}, "<table><tr><td rowspan=2 valign=\"middle\">a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
        {{{"a", "^"}, {"^", "^"}},
         "<table><tr><td rowspan=2 valign=\"middle\" colspan=2 align=\"center\">a</td></tr><tr></tr></table>"},
        {{{"a", "^"}, {"^", "b"}},
         "<table><tr><td rowspan=2 valign=\"middle\">a</td><td>^</td></tr><tr><td>b</td></tr></table>"},
        {{{"^", "a"}, {"b", "c"}}, "<table><tr><td>^</td><td>a</td></tr><tr><td>b</td><td>c</td></tr></table>"},
        {{{"p", "q"}, {"x", "^"}}, "<table><tr><td>p</td><td>q</td></tr><tr><td>x</td><td>^</td></tr></table>"},
        {{{"a", "^"}}, "<table><tr><td>a</td><td>^</td></tr></table>"},
        {{{"a"}, {"^"}}, "<table><tr><td>a</td></tr><tr><td>^</td></tr></table>"},
    };
    for (const auto& k : cases) {
        auto t = cells(k.rows);
        // The merge changes the table in place, so it has to come before the rendering. The false
        // passed there asks for no header row, which is why the first row has td cells.
        table::auto_merge(t, "^");
        EXPECT_EQ(table::render_table(t, false), k.expected);
    }
}

}  // namespace
