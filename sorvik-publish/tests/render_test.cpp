// The site's page rendering in process: page path texts, lookup candidates, the template
// reload into TPLS (and what a failed reload keeps), lookups, render errors and the page
// view's answers.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <variant>

#include "sorvik-publish/src/config/load.hpp"
#include "sorvik-publish/src/config/slots.hpp"
#include "sorvik-publish/src/render/lookup.hpp"
#include "sorvik-publish/src/render/page_path.hpp"
#include "sorvik-publish/src/render/page_view.hpp"
#include "sorvik-publish/src/render/reload_templates.hpp"
#include "sorvik-publish/src/render/tpls_slot.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"
#include "tpls/src/setup.hpp"

namespace {

// Follows a captured path through three steps: a trailing slash gains index.html, the value gets
// exactly one leading slash, and the base loses language and extension. "blog/post.en.html"
// becomes "/blog/post.en.html" and then "/blog/post". An empty capture gains no index and stays
// "/", and the dot in the directory of "a.b/c" does not count as an extension.
TEST(PagePath, ValuesAndBases) {
    struct Case {
        std::string captured, value, base;
    };
    const std::vector<Case> cases = {
        {"blog/", "/blog/index.html", "/blog/index"},
        {"blog/post.en.html", "/blog/post.en.html", "/blog/post"},
        {"docs/index.html", "/docs/index.html", "/docs/index"},
        {"//a.html", "/a.html", "/a"},
        {"noext", "/noext", "/noext"},
        {"a.b/c", "/a.b/c", "/a.b/c"},
        {"", "/", "/"},
    };
    for (const auto& c : cases) {
        auto value = render::page_path_value(render::with_index(c.captured));
        EXPECT_EQ(value, c.value) << c.captured;
        EXPECT_EQ(render::page_path_base(value), c.base) << c.captured;
    }
}

// The exact name comes first, then the name without its middle segment. "post.zh.html" falls back
// to "post.html", and so does any segment, language or not: "yy.tar.gz" gives "yy.gz". A
// one-letter stem such as "a.b.html" gets no fallback. Without a middle segment both entries are
// equal, so callers must accept duplicates.
TEST(PagePath, LookupCandidates) {
    using V = std::vector<std::string>;
    EXPECT_EQ(render::lookup_candidates("blog/index.zh.html"), (V{"blog/index.zh.html", "blog/index.html"}));
    EXPECT_EQ(render::lookup_candidates("a.b.html"), (V{"a.b.html"}));
    EXPECT_EQ(render::lookup_candidates("ab.html"), (V{"ab.html", "ab.html"}));
    EXPECT_EQ(render::lookup_candidates("blog/"), (V{"blog/index.html", "blog/index.html"}));
    EXPECT_EQ(render::lookup_candidates("post.zh.html"), (V{"post.zh.html", "post.html"}));
    EXPECT_EQ(render::lookup_candidates("noext"), (V{"noext"}));
    EXPECT_EQ(render::lookup_candidates(""), (V{""}));
    EXPECT_EQ(render::lookup_candidates("/x/yy.tar.gz"), (V{"x/yy.tar.gz", "x/yy.gz"}));
    EXPECT_EQ(render::lookup_candidates("/x/y.tar.gz"), (V{"x/y.tar.gz"}));
    // exact_candidate() has to agree with the head of the list for odd names too, such as doubled
    // slashes and the empty name.
    for (std::string_view name : {"blog/index.zh.html", "//a//b.c.html", "/", "", "x", "a/"})
        EXPECT_EQ(render::exact_candidate(name), render::lookup_candidates(name).front()) << name;
}

// Gives the tests one set of options with paths relative to the workspace: theme "t" below the
// current directory and a base prefix of "/b/". The template slot they fill is global to the
// process, so a test that needs it empty has to reset it.
class RenderSet : public TempWorkspace {
protected:
    config::ServeArgs args() {
        config::ServeArgs a;
        a.work_dir = ".";
        a.theme = "t";
        a.dist_dir = "dist";
        a.base_prefix = "/b/";
        return a;
    }
    std::string error_of(const render::ViewFailure& f) { return render::failure_error(f).to_string(); }
};

TEST_F(RenderSet, EmptySlotAndMissingDirectories) {
    // An earlier test in the same process may have published templates, and this test is about
    // having none.
    render::TPLS.reset();
    auto r = render::lookup_tpl_name2("x.html");
    ASSERT_FALSE(r);
    EXPECT_EQ(error_of(r.error()), "template engine not initialize");
    EXPECT_EQ(std::get<render::ViewError>(r.error()).debug(), "TplEngineNotSetup");
    EXPECT_EQ(render::ViewError::page_not_found("a\"b").debug(), "PageNotFound(\"a\\\"b\")");
    // The byte FF is not valid UTF-8 and comes out as EF BF BD, the replacement character, so the
    // debug text stays valid UTF-8. The line before shows that quotes are escaped.
    EXPECT_EQ(render::ViewError::page_not_found("x\xFF").debug(), "PageNotFound(\"x\xEF\xBF\xBD\")");
    EXPECT_FALSE(render::render_page("x.html", {}, false));

    mkdirs("theme/t");
    // The theme directory exists but has no templates in it, which is an error returned to the
    // caller, not an exit of the process.
    auto no_tpls = render::reload_templates(args());
    ASSERT_FALSE(no_tpls);
    EXPECT_EQ(no_tpls.error().to_string(), "not found templates dir");

    auto dev = args();
    dev.dev_dir = "devroot";
    mkdirs("devroot/src/templates");
    // In development mode the theme's images are released into the distribution
    // directory first, so a missing one fails there, before the manifest lookup.
    auto no_manifest = render::reload_templates(dev);
    ASSERT_FALSE(no_manifest);
    EXPECT_EQ(no_manifest.error().to_string(), "invalid path: dist: No such file or directory");
    // Neither failed reload published anything, so the slot is as empty as at the start.
    EXPECT_FALSE(render::TPLS.load());
}

// The template names the same image in both supported ways, through imgsrc() and through "@/". The
// test looks only for the start of the released name, "icons/a.", so the rest of it may vary.
TEST_F(RenderSet, DevelopmentReloadReleasesTheThemeImages) {
    auto dev = args();
    dev.dev_dir = "devroot";
    touch("devroot/src/templates/index.html", "<img src=\"{{ imgsrc(file='icons/a.png') }}\" data-x=\"@/icons/a.png\">");
    touch("devroot/src/icons/a.png", "png");
    // The reload does not create the distribution directory; without this line it fails with
    // "invalid path: dist".
    mkdirs("dist");
    auto r = render::reload_templates(dev);
    ASSERT_TRUE(r) << r.error().to_string();
    std::ifstream manifest("dist/img-manifest.json");
    std::string text((std::istreambuf_iterator<char>(manifest)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"icons/a.png\": \"icons/a."), std::string::npos) << text;
}

TEST_F(RenderSet, ReloadLookupsAndRender) {
    touch("theme/t/templates/post.html", "post {{ __page_path }}");
    touch("theme/t/templates/post.zh.html", "zh");
    touch("theme/t/templates/cards/a.dcard.html", "card");
    // This template parses, so the reload accepts it, and fails only when rendered. The broken
    // post.html further down is the opposite case: it already fails the reload.
    touch("theme/t/templates/bad.html", "{{ missing.value }}");
    // An empty file is enough, since what matters is that its directory exists: that is what fills
    // js_module_dir.
    touch("theme/t/templates/_sorvik/_js/m.js", "");
    ASSERT_TRUE(render::reload_templates(args()));
    auto first = render::TPLS.load();
    ASSERT_TRUE(first);
    auto settings = tpls::setup::SetupConf::shared();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->cdn_prefix, "/b/");
    // Compares pointers, not contents: the settings and the slot must hold the very same template
    // set.
    EXPECT_EQ(settings->templates, first);
    ASSERT_TRUE(settings->js_module_dir);
    EXPECT_TRUE(settings->js_module_dir->ends_with("_sorvik/_js"));

    EXPECT_EQ(*render::lookup_tpl_name2("post.zh.html"), "post.zh.html");
    // There is no post.en.html, so the second candidate, post.html, is used.
    EXPECT_EQ(*render::lookup_tpl_name2("post.en.html"), "post.html");
    // Neither a.zh.html nor a.html exists. That is a successful lookup with no result; an error is
    // kept for cases such as an empty slot.
    EXPECT_EQ(*render::lookup_tpl_name2("a.zh.html"), std::nullopt);
    // The suffix lookup finds the file below cards/ from its bare name, which the exact lookup
    // would not do.
    EXPECT_EQ(*render::lookup_tpl_by_suffix("a.dcard.html"), "cards/a.dcard.html");
    EXPECT_EQ(*render::lookup_tpl_by_suffix("none.dcard.html"), std::nullopt);

    EXPECT_EQ(*render::render_page("a.dcard.html", {}, true), "card");
    // The same name as above with the last argument false: without the suffix lookup the card is
    // not found.
    auto exact = render::render_page("a.dcard.html", {}, false);
    ASSERT_FALSE(exact);
    EXPECT_EQ(error_of(exact.error()), "resource not found: template not exist: a.dcard.html");

    temra::Context ctx;
    // The entry is there to be recognised in the error text, which has to quote the context of the
    // failed render.
    ctx.insert("k", "v");
    auto bad = render::render_page("bad.html", ctx, false);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(error_of(bad.error()).starts_with("render page failed, context: ")) << error_of(bad.error());
    EXPECT_NE(error_of(bad.error()).find("\"k\""), std::string::npos) << error_of(bad.error());

    // A failed reload keeps the published set and settings.
    touch("theme/t/templates/post.html", "{% if %}");
    EXPECT_FALSE(render::reload_templates(args()));
    // The same pointer as before the failure, so the old set was left in place and not rebuilt.
    EXPECT_EQ(render::TPLS.load(), first);
    EXPECT_EQ(tpls::setup::SetupConf::shared()->templates, first);
    EXPECT_EQ(*render::render_page("post.zh.html", {}, false), "zh");
}

// Checks whole answers, error pages included. One error template, error/404.html, gives the body
// for both the 404 and the 500 case.
TEST_F(RenderSet, PageViewAnswers) {
    touch("theme/t/templates/index.html", "{{ __page_path }}|{{ __lang | default(value=\"-\") }}|{{ __qs.a }}");
    touch("theme/t/templates/error/404.html", "E:{{ code }}:{{ msg }}");
    ASSERT_TRUE(render::reload_templates(args()));
    auto a = args();
    a.lang = "fr";
    render::AppState state{std::make_shared<const config::ServeArgs>(a)};
    // page_view() returns one of several answer types, so visit turns whichever it is into a plain
    // response with a status and a body.
    auto answer = [&](std::string path, render::QueryMap q, temra::Context ctx = {}) {
        return std::visit([](auto&& x) { return std::move(x).into_response(); },
                          render::page_view(std::move(path), std::move(q), std::move(ctx), state));
    };
    temra::Context visitor;
    visitor.insert("__lang", "en");
    auto page = answer("/", {{"a", "1"}}, visitor);
    EXPECT_EQ(page.status, 200);
    // The path "/" became "/index.html", and its slash is HTML-escaped. The language is the "fr"
    // of the serve options, which wins over the "en" in the visitor's context.
    EXPECT_EQ(page.body, "&#x2F;index.html|fr|1");

    auto missing = answer("nope/x.html", {});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "E:E404:未找到: nope&#x2F;x.html: template not exists: nope&#x2F;x.html");

    // An empty __tpl is not treated as absent: index.html exists, yet the answer is 404.
    auto empty_tpl = answer("index.html", {{"__tpl", ""}});
    EXPECT_EQ(empty_tpl.status, 404);

    render::TPLS.reset();
    auto not_setup = answer("index.html", {});
    EXPECT_EQ(not_setup.status, 500);
    // The body still has the form of error/404.html although the slot was just emptied, so the
    // error page does not depend on the slot.
    EXPECT_EQ(not_setup.body, "E:E500:template engine not initialize");
}

// Pages rendered one after the other on a thread see only what their own request gives:
// nothing of an earlier page's entries, language or configuration carries over.
TEST_F(RenderSet, PagesInTurnSeeOnlyTheirOwnEntries) {
    // Prints one field for each source of data: language, a caller's entry, the site configuration
    // and the query. A "-" marks an absent value, so a leftover from an earlier page would show in
    // its own field.
    const std::string page = "{{ __lang | default(value=\"-\") }}|{{ extra | default(value=\"-\") }}|"
                             "{{ __cfg.title | default(value=\"-\") }}|{% for k, v in __qs %}{{ k }}={{ v }};{% endfor %}";
    touch("theme/t/templates/index.html", page);
    touch("theme/t/templates/sub/index.html", page + "|{{ __page_path }}|{{ __page_path_base }}");
    touch("sorvik.yaml", "cfg:\n  title: One\n");
    ASSERT_TRUE(config::load_config("sorvik.yaml"));
    ASSERT_TRUE(render::reload_templates(args()));
    auto plain = std::make_shared<const config::ServeArgs>(args());
    auto with_lang = args();
    with_lang.lang = "fr";
    auto french = std::make_shared<const config::ServeArgs>(with_lang);
    auto context = [](temra::Json entries) { return *temra::Context::from_value(std::move(entries)); };
    // One request in the sequence. The order of the steps is part of the test, because each checks
    // that nothing of those before it remains; "none" follows a step that set language, extra
    // entry and query.
    struct Step {
        std::string what;
        std::shared_ptr<const config::ServeArgs> serve;
        temra::Json entries;
        render::QueryMap query;
        std::function<void()> before;
        std::string expected;
    };
    const std::vector<Step> steps = {
        {"caller's entries", plain, {{"__lang", "en"}, {"extra", "x"}}, {{"a", "1"}}, [] {}, "en|x|One|a=1;"},
        {"none", plain, temra::Json::object(), {}, [] {}, "-|-|One|"},
        {"site file changed", plain, temra::Json::object(), {}, [&] {
             // Only the configuration is loaded again, not the templates, so the new title must
             // reach the page without a template reload.
             touch("sorvik.yaml", "cfg:\n  title: Two\n");
             ASSERT_TRUE(config::load_config("sorvik.yaml"));
         }, "-|-|Two|"},
        {"caller's own __cfg", plain, {{"__cfg", {{"title", "caller"}}}, {"__qs", {{"q", "caller"}}}}, {{"b", "2"}}, [] {},
         "-|-|Two|b=2;"},
        {"after it", plain, temra::Json::object(), {}, [] {}, "-|-|Two|"},
        {"serve language", french, {{"__lang", "en"}}, {}, [] {}, "fr|-|Two|"},
        {"no language again", plain, temra::Json::object(), {}, [] {}, "-|-|Two|"},
        {"another page", plain, temra::Json::object(), {{"a", "1"}}, [] {}, "-|-|Two|a=1;|&#x2F;sub&#x2F;index.html|&#x2F;sub&#x2F;index"},
        {"the same query again", plain, temra::Json::object(), {{"a", "1"}}, [] {}, "-|-|Two|a=1;"},
        {"another value", plain, temra::Json::object(), {{"a", "2"}}, [] {}, "-|-|Two|a=2;"},
        {"another key", plain, temra::Json::object(), {{"b", "2"}}, [] {}, "-|-|Two|b=2;"},
    };
    for (const auto& k : steps) {
        k.before();
        // The page is chosen by the step's label, so renaming "another page" would also change
        // what is rendered.
        const std::string path = k.what == "another page" ? "sub/index.html" : "index.html";
        // The snapshot is taken after before() has run; taken earlier, it could miss the
        // configuration that step loads.
        auto answer = render::page_response(render::Snapshot::load(k.serve), path, k.query, context(k.entries));
        EXPECT_EQ(answer.body, k.expected) << k.what;
    }
    // The configuration slot is global, so it is emptied to keep the title "Two" out of later
    // tests.
    config::PROJECT_CONFIG.reset();
}

TEST_F(RenderSet, PageResponseReadsOnlyItsSnapshot) {
    // A reload while a request runs must not show halfway through it: the page, its
    // lookup and its error page all come from the snapshot the request took first.
    touch("theme/t/templates/index.html", "one");
    touch("theme/t/templates/error/404.html", "first:{{ code }}");
    ASSERT_TRUE(render::reload_templates(args()));
    // Must be taken between the two reloads, as it stands for a request that began before the
    // second one.
    auto snapshot = render::Snapshot::load(std::make_shared<const config::ServeArgs>(args()));

    touch("theme/t/templates/index.html", "two");
    touch("theme/t/templates/error/404.html", "second:{{ code }}");
    touch("theme/t/templates/new.html", "new");
    ASSERT_TRUE(render::reload_templates(args()));

    EXPECT_EQ(render::page_response(snapshot, "index.html", {}, {}).body, "one");
    // new.html is in the published set by now but not in the snapshot. The 404 and its "first:"
    // text show that lookup and error page both use the older set.
    auto missing = render::page_response(snapshot, "new.html", {}, {});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "first:E404");
    auto fresh = render::Snapshot::load(std::make_shared<const config::ServeArgs>(args()));
    EXPECT_EQ(render::page_response(fresh, "new.html", {}, {}).body, "new");
}

}  // namespace
