/*
 * Turns errors into HTTP responses and compares status, content type and body, first through an
 * error/404.html template and then through the plain-text form used when no page can be rendered.
 * The template set reaches into_response only through the global SHARED_SETTINGS, so a test
 * registers its set before it converts an error. The fixture clears that global around each test
 * to keep registrations from leaking into the next one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "template-engine/src/temra.hpp"
#include "tpls/src/response/html_error.hpp"
#include "tpls/src/setup.hpp"
#include "tpls/src/shared_temra.hpp"
#include "tpls/src/tpl_dir_source.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

using tpls::HtmlError;
using tpls::PageError;

// Without a page the set is still initialised, which keeps "no error/404.html" distinct from a
// SharedTemra that never had init called.
std::shared_ptr<const tpls::SharedTemra> shared_with(std::optional<const char*> error_page) {
    auto shared = std::make_shared<tpls::SharedTemra>();
    temra::Temra set = temra::Temra::default_();
    if (error_page) EXPECT_TRUE(set.add_raw_template("error/404.html", *error_page));
    shared->init(std::move(set));
    return shared;
}

class ErrorPageTest : public ::testing::Test {
protected:
    void SetUp() override { tpls::setup::SHARED_SETTINGS.reset(); }
    void TearDown() override { tpls::setup::SHARED_SETTINGS.reset(); }
    // Registers the set under the path "/"; leaving out the context stores none.
    void register_set(std::shared_ptr<const tpls::SharedTemra> set, std::optional<temra::Context> context = {}) {
        tpls::setup::SetupConf::register_({"/", std::move(set), std::move(context), std::nullopt});
    }
};

TEST_F(ErrorPageTest, ThemedPageFromTheFixtureTheme) {
    auto shared = tpls::SharedTemra::create_from_loader_with_assets(
        tpls::TplDirSource(tpls_test::fixture("theme/templates")), nullptr);
    ASSERT_TRUE(shared) << shared.error().to_string();
    register_set(std::make_shared<const tpls::SharedTemra>(std::move(*shared)));
    auto response = HtmlError(PageError::not_found("/a.html: template not exists: a.html")).into_response();
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
    // The message is escaped like any value in an .html template.
    EXPECT_EQ(response.body,
              "<h1>E404</h1><p>未找到: &#x2F;a.html: template not exists: a.html</p><pre></pre><i>none</i>\n");
}

// The one template error/404.html serves the 403 and 500 cases too. Context is put before the
// message and leaves the status alone: not_found("T") with "outer" stays 404 and reads "outer:
// 未找到: T". Each body ends in "|" because the backtrace is empty.
TEST_F(ErrorPageTest, CodesAndMessagesFollowTheError) {
    register_set(shared_with("{{ code }}|{{ msg }}|{{ backtrace }}"));
    struct Case {
        HtmlError error;
        int status;
        std::string body;
    };
    Case cases[] = {
        {HtmlError(PageError::not_found("T")), 404, "E404|未找到: T|"},
        {HtmlError(PageError::forbidden("T")), 403, "E403|访问拒绝:T|"},
        {HtmlError(PageError::other("T")), 500, "E500|内部错误: T|"},
        {HtmlError(PageError::not_found("T")).context("outer"), 404, "E404|outer: 未找到: T|"},
        {HtmlError(utils::Error("cause").context("render")), 500, "E500|render: cause|"},
    };
    for (Case& c : cases) {
        // into_response is called on an rvalue, so each case's error is used up here and only
        // status and body are read afterwards.
        auto response = std::move(c.error).into_response();
        EXPECT_EQ(response.status, c.status) << c.body;
        EXPECT_EQ(response.body, c.body);
    }
}

// Both the settings and the error supply "code"; the page must show E404, not "shadowed".
TEST_F(ErrorPageTest, SettingsContextIsVisibleButErrorEntriesWin) {
    temra::Context extra;
    extra.insert("site_name", "Sorvik");
    extra.insert("code", "shadowed");
    register_set(shared_with("{{ site_name }} {{ code }}"), std::move(extra));
    auto response = HtmlError(PageError::not_found("x")).into_response();
    EXPECT_EQ(response.body, "Sorvik E404");
}

TEST_F(ErrorPageTest, PlainTextFallbacks) {
    // Message, blank line, code, blank line; a failed page must leave no trace of its own error in
    // this text.
    const std::string plain_404 = "未找到: x\n\nE404\n\n";
    auto expect_plain = [&](const char* why) {
        auto response = HtmlError(PageError::not_found("x")).into_response();
        EXPECT_EQ(response.status, 404) << why;
        EXPECT_EQ(response.content_type, "text/plain; charset=utf-8") << why;
        EXPECT_EQ(response.body, plain_404) << why;
    };
    expect_plain("no settings");
    register_set(nullptr);
    expect_plain("settings without a template set");
    register_set(std::make_shared<const tpls::SharedTemra>());
    expect_plain("template set never initialised");
    register_set(shared_with(std::nullopt));
    expect_plain("no error/404.html");
    register_set(shared_with(R"({{ throw(message="boom") }})"));
    expect_plain("error page fails to render");
    register_set(shared_with("{{ missing_variable.x }}"));
    expect_plain("error page reads an undefined value");
}

// SetUp has cleared the settings, so this takes the plain path; a general error gets status 500
// and its message has no added prefix.
TEST_F(ErrorPageTest, PlainTextForOtherErrors) {
    auto response = HtmlError(utils::Error("disk gone")).into_response();
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "disk gone\n\nE500\n\n");
}

}  // namespace
