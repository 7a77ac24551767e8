/*
 * Runs the two Tavlon template functions against an HTTP server on the loopback interface and
 * checks both the requests they send and the values or errors they return. A test scripts the
 * reply through status_ and body_, calls a function with arguments whose config points at that
 * server, and then inspects the last request. ok and fail wrap the call for the two expected
 * outcomes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/tests/support/loopback_http_server.hpp"
#include "tpls/src/engine_error.hpp"
#include "tpls/tests/tpls_test_support.hpp"
#include "tpls/src/functions/tavlon.hpp"

namespace {

using temra::Json;

using tpls_test::args_of;

std::string chain(const temra::Error& error) { return tpls_test::error_chain(error); }

// The note has no create_at; the item function fills that field of its result from update_at,
// hence the 20 expected later. The null data and extra must be accepted.
const char* kDoc = R"({"id": "n1", "update_at": 20, "fork_from": 0, "branch": 0, "path_id": "p", "category": "c",
    "data": null, "title": "t", "summary": "s", "source": "o", "extra": null})";
const char* kZone = R"({"id": "z", "update_at": 1, "name": "Z", "is_default": 1, "deleted": 0, "sync_cloud": 0,
    "delete_at": 0})";

// Member order matters: the server's handler reads status_ and body_ through this, so both are
// declared before server_ and outlive it. The handler reads them at each request, so assigning new
// values before a call is enough to change the reply.
class TavlonTest : public ::testing::Test {
protected:
    int status_ = 200;
    std::string body_ = R"({"code": "ok", "body": {"items": []}})";
    loopback::Server server_{[this](const loopback::SeenRequest&) {
        loopback::Reply r;
        r.status = status_;
        r.body = body_;
        return r;
    }};
    std::shared_ptr<const tpls::SharedContext> context_ = std::make_shared<const tpls::SharedContext>();
    tpls::FuncTavlonItems items_{context_};
    tpls::FuncTavlonItem item_{context_};

    Json config() { return Json{{"api_base", server_.url("/api")}, {"zone_id", "z1"}, {"access_token", "tok"}}; }
    // On an unexpected error this records the failure with the whole cause chain and returns a
    // null value, so the caller's comparison fails too instead of opening an empty result.
    Json ok(const temra::Function& f, const temra::Args& args) {
        auto out = f.call(args);
        EXPECT_TRUE(out) << (out ? "" : chain(out.error()));
        return out ? *out : Json();
    }
    std::string fail(const temra::Function& f, const temra::Args& args) {
        auto out = f.call(args);
        EXPECT_FALSE(out) << (out ? out->dump() : "");
        return out ? std::string() : chain(out.error());
    }
};

TEST_F(TavlonTest, ItemsQueryTakesOnlyWellTypedArguments) {
    // Arguments of the wrong type are left out of the query rather than refused: the text "2", the
    // fraction 2.5 and the number 7 all vanish, as does __lang. The last row gives the config as a
    // list in the order base, zone, token. Its base ends in a slash, which is kept, so the path
    // has two.
    const std::vector<std::pair<temra::Args, std::string>> cases = {
        {args_of({{"config", config()}}), "/api/z1/note/list"},
        {args_of({{"config", config()}, {"page", 2}, {"limit", 20}, {"path_id", "p1"}}),
         "/api/z1/note/list?page=2&limit=20&path_id=p1"},
        {args_of({{"config", config()}, {"page", "2"}, {"limit", 2.5}, {"path_id", 7}, {"__lang", "en"}}),
         "/api/z1/note/list"},
        {args_of({{"config", Json::array({server_.url("/api/"), "z1", "tok"})}}), "/api//z1/note/list"},
    };
    for (const auto& [args, target] : cases) {
        EXPECT_EQ(ok(items_, args), Json::parse(R"({"items": []})"));
        EXPECT_EQ(server_.last().target, target);
        EXPECT_EQ(server_.last().header("authorization"), "Bearer tok");
    }
}

TEST_F(TavlonTest, ItemsAnswers) {
    body_ = R"({"code": "ok", "body": {"cursor": "next", "items": [{"id": "n", "create_at": 5, "category": "c",
        "title": "t", "summary": "s", "source": "o"}]}})";
    // The reply's body is returned without its envelope. A cursor appears when the server sends
    // one; the earlier test, whose reply has none, expects no such key.
    EXPECT_EQ(ok(items_, args_of({{"config", config()}})),
              Json::parse(R"({"cursor": "next", "items": [{"id": "n", "create_at": 5, "category": "c", "title": "t",
                  "summary": "s", "source": "o"}]})"));
    // The code is compared with case, so "OK" counts as a failure. A missing message leaves the
    // text after the colon empty, and success without a body is an error of its own. HTTP status
    // and JSON faults share the "request tavlon items failed" start.
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {200, R"({"code": "OK", "message": "bad zone"})", "tavlon items response errpr: bad zone"},
        {200, R"({"code": "fail"})", "tavlon items response errpr: "},
        {200, R"({"code": "ok"})", "tavlon items response empty"},
        {401, "denied", "request tavlon items failed: error in response: status code 401 Unauthorized"},
        {200, "{}", "request tavlon items failed: error in json: missing field `code`"},
        {200, "[1", "request tavlon items failed: error in json: "},
    };
    for (const auto& [status, body, text] : cases) {
        status_ = status;
        body_ = body;
        EXPECT_TRUE(fail(items_, args_of({{"config", config()}})).starts_with(text)) << body;
    }
}

TEST_F(TavlonTest, ConfigMustReadAsTheSourceConfig) {
    // Both functions must report config faults in the same words. The id is given throughout so
    // that the item function cannot fail for want of it.
    for (const auto* f : std::initializer_list<const temra::Function*>{&items_, &item_}) {
        EXPECT_EQ(fail(*f, args_of({{"id", "n1"}})), "not found config for tavlon");
        EXPECT_EQ(fail(*f, args_of({{"config", "text"}, {"id", "n1"}})),
                  "invalid tavlon source config: invalid type: string \"text\", expected struct TavlonSourceConfig");
        EXPECT_EQ(fail(*f, args_of({{"config", Json{{"zone_id", "z"}}}, {"id", "n1"}})),
                  "invalid tavlon source config: missing field `access_token`");
        EXPECT_EQ(fail(*f, args_of({{"config", Json{{"zone_id", 1}, {"access_token", "t"}}}, {"id", "n1"}})),
                  "invalid tavlon source config: invalid type: integer `1`, expected a string");
    }
    // Config faults are found before anything is sent.
    EXPECT_EQ(server_.requests(), 0);
}

TEST_F(TavlonTest, ItemFetchesOneNoteWithItsHtml) {
    body_ = std::string(R"({"code": "ok", "body": {"doc": )") + kDoc + R"(, "zone": )" + kZone +
            R"(, "dir": {"id_path": "a", "name_path": "b"}, "content_html": "<p>x</p>"}})";
    // The result is a selection: zone, dir, source and the rest of the note do not appear in it.
    EXPECT_EQ(ok(item_, args_of({{"config", config()}, {"id", "n 1"}})),
              Json::parse(R"({"id": "n1", "create_at": 20, "category": "c", "title": "t", "summary": "s",
                  "content_html": "<p>x</p>"})"));
    // The id is form-encoded, so the space in "n 1" becomes a plus sign.
    EXPECT_EQ(server_.last().target, "/api/z1/note/get?id=n+1&html=1&branch=0");

    body_ = std::string(R"({"code": "ok", "body": {"doc": )") + kDoc + R"(, "zone": )" + kZone +
            R"(, "dir": {"id_path": "a", "name_path": "b"}}})";
    // A reply without content_html gives an empty string, so a template can print the field
    // without testing for it.
    EXPECT_EQ(ok(item_, args_of({{"config", config()}, {"id", "n1"}}))["content_html"], "");

    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {200, R"({"code": "nope", "message": "gone"})", "tavlon item response errpr: gone"},
        {200, R"({"code": "ok"})", "tavlon items response empty"},
        {404, "nf", "fetch tavlon item failed: error in response: status code 404 Not Found"},
    };
    for (const auto& [status, body, text] : cases) {
        status_ = status;
        body_ = body;
        EXPECT_TRUE(fail(item_, args_of({{"config", config()}, {"id", "n1"}})).starts_with(text)) << body;
    }
    const int before = server_.requests();
    // A number is not accepted as an id and is treated as if none were given. The count is
    // compared with its earlier value because the calls above have already raised it, and it shows
    // that no request went out.
    EXPECT_EQ(fail(item_, args_of({{"config", config()}, {"id", 5}})), "not found tavlon item");
    EXPECT_EQ(server_.requests(), before);
}

}  // namespace
