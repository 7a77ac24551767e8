/*
 * Checks how page errors become status codes and messages, and how redirects and ready-made
 * responses turn into a tpls::Response. ErrorContext::from joins the two halves: it takes an error
 * plus an optional page error kind and yields the code, message and backtrace for an error page.
 */
#include <gtest/gtest.h>

#include "tpls/src/response/error_context.hpp"
#include "tpls/src/response/page_error.hpp"
#include "tpls/src/response/response.hpp"

namespace {

using tpls::PageError;
using tpls::ResponseCode;

TEST(PageErrorTest, DisplayAndDebugForms) {
    EXPECT_EQ(PageError::not_found("x").display(), "未找到: x");
    EXPECT_EQ(PageError::other("x").display(), "内部错误: x");
    EXPECT_EQ(PageError::forbidden("x").display(), "访问拒绝:x");
    EXPECT_EQ(PageError::not_found("a \"b\"").debug(), R"(NotFound("a \"b\""))");
}

// Rows build the code either through custom, which takes free text and answers 460, or by
// converting a Kind.
TEST(ResponseCodeTest, DisplayAndStatus) {
    struct Case {
        ResponseCode code;
        const char* text;
        int status;
    };
    // A custom code shows its own text, an error code its name and number.
    const Case cases[] = {
        {ResponseCode::custom("teapot"), "teapot", 460},
        {ResponseCode::Kind::Ok, "ok", 200},
        {ResponseCode::Kind::E404, "E404", 404},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code.display(), c.text);
        EXPECT_EQ(c.code.http_status(), c.status) << c.text;
    }
}

TEST(ErrorContextTest, CodeFollowsThePageErrorKind) {
    // The kind is handed over beside the error, and the code follows from it.
    auto not_found = tpls::ErrorContext::from(PageError::not_found("T").into_error(), PageError::Kind::NotFound);
    EXPECT_EQ(not_found.code.display(), "E404");
    EXPECT_EQ(not_found.msg, "未找到: T");
    EXPECT_EQ(not_found.backtrace, "") << "backtraces are off";

    auto forbidden = tpls::ErrorContext::from(PageError::forbidden("T").into_error(), PageError::Kind::Forbidden);
    EXPECT_EQ(forbidden.code.http_status(), 403);
    auto other = tpls::ErrorContext::from(PageError::other("T").into_error(), PageError::Kind::Other);
    EXPECT_EQ(other.code.display(), "E500");

    // Without a kind the code falls back to E500. The message puts the added context before the
    // cause: "render: disk gone".
    auto plain = tpls::ErrorContext::from(utils::Error("disk gone").context("render"), std::nullopt);
    EXPECT_EQ(plain.code.display(), "E500");
    EXPECT_EQ(plain.msg, "render: disk gone");
}

TEST(ErrorContextTest, BacktraceCleaning) {
    EXPECT_EQ(tpls::ErrorContext::backtrace_clean("disabled backtrace"), "");
    // Containing the phrase is enough; the text around it is dropped as well.
    EXPECT_EQ(tpls::ErrorContext::backtrace_clean("x disabled backtrace y"), "");
    EXPECT_EQ(tpls::ErrorContext::backtrace_clean("0: main"), "0: main");
}

TEST(RespRedirectTest, AnswersTemporaryRedirect) {
    auto response = tpls::RespRedirect::new_("/docs/index.html?a=1").into_response();
    // Status 307 tells the client to repeat the request with the same method and body.
    EXPECT_EQ(response.status, 307);
    EXPECT_FALSE(response.content_type);
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string>{"Location", "/docs/index.html?a=1"}));
    EXPECT_EQ(response.body, "");
}

TEST(RespRedirectTest, RefusesTargetsThatCannotBeHeaderValues) {
    // The line break would end the Location value and start a second header. The answer is a 500
    // that carries no headers at all.
    auto response = tpls::RespRedirect::new_("/a\r\nSet-Cookie: x=1").into_response();
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.headers.empty());
}

TEST(ResponseAnyTest, PassesTheResponseOnUnchanged) {
    // Values that differ from a plain 200 page would reveal any field being reset on the way
    // through.
    tpls::Response ready{201, "application/json", {{"X-A", "1"}}, "{}"};
    EXPECT_EQ(tpls::ResponseAny(ready).into_response(), ready);
}

}  // namespace
