// The translation function `t` and the filters `md_html`, `markdown_html` and `json`,
// called directly and from templates of a set that register_fn equipped.
#include <gtest/gtest.h>

#include <memory>

#include "i18n/src/setup.hpp"
#include "template-engine/src/context.hpp"
#include "tpls/src/functions/json_filter.hpp"
#include "tpls/src/functions/markdown_filter.hpp"
#include "tpls/src/functions/translate.hpp"
#include "tpls/src/register_fn.hpp"

namespace {

using temra::Json;

// Values convert to Json on their own, so one list can mix strings, numbers and arrays, and a case
// can pass an argument of the wrong type on purpose.
temra::Args args_of(std::initializer_list<std::pair<const char*, Json>> items) {
    temra::Args args;
    for (const auto& [name, value] : items) args.set(name, value);
    return args;
}

// "Hello" has a different message under "en" and "default", so the text that comes back shows
// which pack answered. "Title" exists only under "blog" and is reached as "blog/Title".
void publish_packs() {
    i18n::LangBundle bundle;
    bundle.dirs[""].packs["en"] = {{"Hello", "Hello *en*"}, {"Tag", "<b>bold</b>"}};
    bundle.dirs[""].packs["default"] = {{"Hello", "Hello default"}};
    bundle.dirs["blog"].packs["en"] = {{"Title", "Blog title"}};
    i18n::setup::SetupConf::register_({std::make_shared<const i18n::LangBundle>(std::move(bundle))});
}

// Folds success and failure into one string so that a table can hold both. A string value comes
// back without quotes while other values are dumped as JSON, so the string "42" and the number 42
// look the same here.
std::string outcome(const temra::Result<Json>& r) {
    if (!r) return "ERR " + r.error().display();
    return r->is_string() ? r->get<std::string>() : r->dump();
}

class TranslateTest : public ::testing::Test {
protected:
    // The settings are global and outlive a test. Without the reset, packs published by one test
    // would still answer in BeforeAnyPackWasLoaded when both run in one process.
    void TearDown() override { i18n::setup::SHARED_SETTINGS.reset(); }
};

TEST_F(TranslateTest, CallsAgainstPublishedPacks) {
    publish_packs();
    struct Case {
        const char* name;
        temra::Args args;
        std::string out;
    };
    // The cases fix an order of precedence: a string `text`, then `__`, then `file`, which is
    // returned untranslated. A failed lookup is not an error and does not try another pack:
    // "blog/Hello" returns its own path although "Hello" exists outside "blog", and "fr" returns
    // "Hello" rather than the default message. Only an absent, empty or non-string language
    // selects "default".
    const std::vector<Case> cases = {
        {"text in a language", args_of({{"text", "Hello"}, {"__lang", "en"}}), "Hello *en*"},
        {"unnamed argument", args_of({{"__", "Hello"}, {"__lang", "en"}}), "Hello *en*"},
        {"text wins over unnamed", args_of({{"text", "blog/Title"}, {"__", "Hello"}, {"__lang", "en"}}), "Blog title"},
        {"no language: default", args_of({{"text", "Hello"}}), "Hello default"},
        {"empty language: default", args_of({{"text", "Hello"}, {"__lang", ""}}), "Hello default"},
        {"language not a string: default", args_of({{"text", "Hello"}, {"__lang", 3}}), "Hello default"},
        {"missing key gives the path", args_of({{"text", "blog/Hello"}, {"__lang", "en"}}), "blog/Hello"},
        {"unknown language gives the path", args_of({{"text", "Hello"}, {"__lang", "fr"}}), "Hello"},
        {"text not a string: file", args_of({{"text", 5}, {"file", "fallback"}}), "fallback"},
        {"only file", args_of({{"file", "as is"}}), "as is"},
        {"file not a string", args_of({{"file", 1}}), "ERR not assign translate message"},
        {"nothing to translate", args_of({{"__lang", "en"}}), "ERR not given translate message"},
        {"text not a string, no file", args_of({{"text", Json::array()}}), "ERR not given translate message"},
    };
    tpls::FuncTranslate t;
    for (const Case& c : cases) EXPECT_EQ(outcome(t.call(c.args)), c.out) << c.name;
    EXPECT_TRUE(t.is_safe());
}

// Messages looked up again, in another language, or after new packs were published.
TEST_F(TranslateTest, MessagesAskedAgainFollowThePublishedPacks) {
    publish_packs();
    tpls::FuncTranslate t;
    // The second round repeats the same questions to the same object, so an answer kept from the
    // first round must still match its language: "Hello" has to alternate between the "en" and the
    // default message.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(outcome(t.call(args_of({{"text", "Hello"}, {"__lang", "en"}}))), "Hello *en*");
        EXPECT_EQ(outcome(t.call(args_of({{"text", "Hello"}}))), "Hello default");
        // The first dereference unwraps the result, the second the shared value it holds.
        EXPECT_EQ(**t.call_shared(args_of({{"__", "blog/Title"}, {"__lang", "en"}})), "Blog title");
    }
    // This bundle replaces the earlier one as a whole. It has no "blog" entry, so "blog/Title",
    // answered with "Blog title" before, must now give back its own path.
    i18n::LangBundle bundle;
    bundle.dirs[""].packs["en"] = {{"Hello", "Hi again"}};
    i18n::setup::SetupConf::register_({std::make_shared<const i18n::LangBundle>(std::move(bundle))});
    EXPECT_EQ(outcome(t.call(args_of({{"text", "Hello"}, {"__lang", "en"}}))), "Hi again");
    EXPECT_EQ(**t.call_shared(args_of({{"__", "blog/Title"}, {"__lang", "en"}})), "blog/Title");
    // With the settings gone, even a message that was just translated must fail instead of being
    // answered from an earlier call.
    i18n::setup::SHARED_SETTINGS.reset();
    EXPECT_EQ(outcome(t.call(args_of({{"text", "Hello"}, {"__lang", "en"}}))), "ERR not setup i18n module");
}

TEST_F(TranslateTest, BeforeAnyPackWasLoaded) {
    tpls::FuncTranslate t;
    EXPECT_EQ(outcome(t.call(args_of({{"text", "Hello"}}))), "ERR not setup i18n module");
    // `file` needs no packs, so it works before setup. The empty call below reports the missing
    // message, not the missing setup, which shows that the arguments are checked first.
    EXPECT_EQ(outcome(t.call(args_of({{"file", "f"}}))), "f");
    EXPECT_EQ(outcome(t.call(args_of({}))), "ERR not given translate message");
}

TEST_F(TranslateTest, TemplatesGetUnescapedMessagesInThePageLanguage) {
    publish_packs();
    auto set = tpls::register_fn(temra::Temra::default_(), tpls::SharedContext{}, nullptr);
    ASSERT_TRUE(set) << set.error().to_string();
    // Neither call to `t` passes a language; `__lang` comes from the context. The set tag prints
    // nothing, and the parsed value is then read by path: `v.a.0` is 2 and `v.b` is 1, hence the
    // "21" at the end.
    std::vector<std::pair<std::string, std::string>> sources = {
        {"page.html", R"({{ t("Hello") }}|{{ t(text="Tag") }}|{{ "~~x~~" | md_html }}{% set v = '{"b":1,"a":[2]}' | json %}|{{ v.a.0 }}{{ v.b }})"}};
    ASSERT_TRUE(set->add_raw_templates(sources));
    temra::Context context;
    context.insert("__lang", std::string("en"));
    auto html = set->render("page.html", context);
    ASSERT_TRUE(html) << html.error().display();
    EXPECT_EQ(*html, "Hello *en*|<b>bold</b>|<p><del>x</del></p>\n|21");
}

TEST(MarkdownHtml, RendersCommonMarkWithStrikethroughOnly) {
    struct Case {
        const char* name;
        Json value;
        std::string out;
    };
    // Each row on tables, task lists, autolinks and punctuation fails if that extension gets
    // switched on. Quotes in plain text become `&quot;`, while raw HTML goes through unchanged.
    // Empty text is valid and gives empty output; only non-string values are errors.
    const std::vector<Case> cases = {
        {"strikethrough", "a ~~gone~~ b", "<p>a <del>gone</del> b</p>\n"},
        {"emphasis", "*em* and **strong**", "<p><em>em</em> and <strong>strong</strong></p>\n"},
        {"pipe table stays a paragraph", "| a | b |\n|---|---|\n| 1 | 2 |", "<p>| a | b |\n|---|---|\n| 1 | 2 |</p>\n"},
        {"task list item is a plain item", "- [ ] todo", "<ul>\n<li>[ ] todo</li>\n</ul>\n"},
        {"no autolinks", "see www.example.com", "<p>see www.example.com</p>\n"},
        {"no smart punctuation", "\"quoted\" -- x", "<p>&quot;quoted&quot; -- x</p>\n"},
        {"raw html passes", "<div class=\"x\">hi</div>\n\n<i>y</i>", "<div class=\"x\">hi</div>\n<p><i>y</i></p>\n"},
        {"empty", "", ""},
        {"number", 3, "ERR content not valid markdown format"},
        {"null", nullptr, "ERR content not valid markdown format"},
    };
    tpls::FuncMarkdownHtml md;
    for (const Case& c : cases) EXPECT_EQ(outcome(md.filter(c.value, {})), c.out) << c.name;
    EXPECT_TRUE(md.is_safe());
}

TEST(MarkdownHtml, BothNamesGiveTheSameHtml) {
    auto set = tpls::register_fn(temra::Temra::default_(), tpls::SharedContext{}, nullptr);
    ASSERT_TRUE(set);
    std::vector<std::pair<std::string, std::string>> sources = {
        {"md.html", R"({{ text | md_html }}={{ text | markdown_html }})"}};
    ASSERT_TRUE(set->add_raw_templates(sources));
    temra::Context context;
    // Single tildes strike text through as well; the table above covers the double form.
    context.insert("text", std::string("# T\n\n<b>x</b> ~y~"));
    auto html = set->render("md.html", context);
    ASSERT_TRUE(html) << html.error().display();
    const std::string one = "<h1>T</h1>\n<p><b>x</b> <del>y</del></p>\n";
    EXPECT_EQ(*html, one + "=" + one);
    EXPECT_EQ(set->get_filter("md_html"), set->get_filter("markdown_html")) << "one object under both names";
}

TEST(Json, ParsesOneJsonText) {
    struct Case {
        const char* name;
        Json value;
        std::string out;
    };
    // Members come out sorted by name whatever their order in the input: "b" is written first, yet
    // "a" leads the dump.
    const std::vector<Case> cases = {
        {"members sorted", R"({"b": 1, "a": [true, null, 1.5]})", R"({"a":[true,null,1.5],"b":1})"},
        {"surrounding blanks", " \n 42 \t", "42"},
        {"a quoted text is a plain string", R"("text")", "text"},
        {"negative", "-7", "-7"},
    };
    tpls::FuncJson json;
    for (const Case& c : cases) EXPECT_EQ(outcome(json.filter(c.value, {})), c.out) << c.name;
    EXPECT_TRUE(json.is_safe());

    // In order: text after a complete value, no value at all, an array left open, and single
    // quotes in place of double ones.
    for (const char* bad : {"{} x", "", "[1,", "{'a': 1}"}) {
        auto r = json.filter(Json(bad), {});
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().display(), "parse json contents failed") << bad;
        // The outer message is the same for every bad text; the position is found only in the
        // source error. This must stop the test on null, because the next line dereferences it.
        ASSERT_NE(r.error().source(), nullptr) << bad;
        EXPECT_NE(r.error().source()->display().find("line 1, column"), std::string::npos) << r.error().source()->display();
    }
    auto not_text = json.filter(Json(1), {});
    ASSERT_FALSE(not_text);
    EXPECT_EQ(not_text.error().display(), "json filter needs a string value");
    // A number is refused before any parsing, so there is no underlying error to attach.
    EXPECT_EQ(not_text.error().source(), nullptr);
}

}  // namespace
