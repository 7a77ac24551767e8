// ds, script and tavlon_items as a theme's templates reach them: registered by the
// template load, called by the renderer with the "__" context entries, output unescaped.
#include <gtest/gtest.h>

#include "base/tests/support/loopback_http_server.hpp"
#include "template-engine/src/temra.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/tpl_dir_source.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

TEST(DataFunctionsRender, TemplatesCallDsScriptAndTavlonItems) {
    tpls::setup::SHARED_SETTINGS.reset();
    loopback::Server notes([](const loopback::SeenRequest&) {
        loopback::Reply r;
        r.body = R"({"code": "ok", "body": {"items": [{"id": "n1", "create_at": 1, "category": "c",
            "title": "<b>T</b>", "summary": "s", "source": "o"}]}})";
        return r;
    });
    tpls_test::ScratchDir dir;
    dir.write("_sorvik/_source/menu.yaml", "home: /\n");
    dir.write("_sorvik/_source/menu.en.yaml", "home: /en/\n");
    dir.write("_sorvik/_source/snippet.json", "\"<em>x</em>\"");
    dir.write("page.html",
              "{% set m = ds(src=\"menu.yaml\") %}{{ m.home }}|{{ ds(src=\"snippet.json\") }}|{{ script(content=\"'<i>' + args.n + '</i>'\", n=2) }}|"
              "{% set c = [\"" + notes.url("/api") + "\", \"z\", \"t\"] %}"
              "{% set list = tavlon_items(config=c) %}{% for item in list.items %}{{ item.title }}{% endfor %}");
    auto set = tpls::TplDirSource(dir.str()).load_with_assets(nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    temra::Context context;
    context.insert("__lang", "en");
    auto page = set->render("page.html", context);
    ASSERT_TRUE(page) << tpls_test::error_chain(page.error());
    // A value taken from a result through a variable is escaped like any other.
    EXPECT_EQ(*page, "&#x2F;en&#x2F;|<em>x</em>|<i>2</i>|&lt;b&gt;T&lt;&#x2F;b&gt;");
    EXPECT_EQ(notes.last().target, "/api/z/note/list");
}

}  // namespace
