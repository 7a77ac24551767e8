/*
 * Runs the client against a local HTTP server and checks both what it sends and how it reads the
 * reply. A stub holds the status and body to answer with; a test sets them, calls an operation and
 * then looks at the result or at the last request seen. As the operations block until the answer
 * is read, the stub can be changed between calls. The remaining tests check the encoder, transport
 * failures, the default settings and the debug text.
 */
#include <gtest/gtest.h>

#include "base/tests/support/loopback_http_server.hpp"
#include "notegate/src/apis/note_api.hpp"
#include "notegate/src/apis/urlencode.hpp"

namespace {

using notegate::Json;
using namespace notegate::note_api;

// The item carries an `extra` key that the list model does not have, to show that unknown keys are
// ignored. `message` is left out.
const char* kListOk = R"({"code": "ok", "body": {"cursor": "c1", "items": [
    {"id": "n1", "create_at": 10, "category": "c", "title": "t", "summary": "s", "source": "original", "extra": 1}]}})";

// Covers the looser inputs in one answer: a null `message`, a null `data`, and `dir` given as an
// array of its two fields.
const char* kGetOk = R"({"code": "ok", "message": null, "body": {
    "doc": {"id": "n1", "update_at": 20, "fork_from": 0, "branch": 0, "path_id": "p", "category": "c",
            "data": null, "title": "t", "summary": "s", "source": "original", "extra": {"k": 1}},
    "zone": {"id": "z1", "update_at": 1, "name": "Z", "is_default": 1, "deleted": 0, "sync_cloud": 0, "delete_at": 0},
    "dir": ["/p", "/P"], "content_html": "<p>x</p>"}})";

// Answers each request with the current `status` and `body`.
struct Stub {
    int status = 200;
    std::string body = kListOk;
    // The handler captures `this`, so a Stub must stay where it was built. The server is declared
    // last so that it starts after the members it reads exist and is destroyed before them.
    loopback::Server server{[this](const loopback::SeenRequest&) {
        loopback::Reply r;
        r.status = status;
        r.body = body;
        return r;
    }};
    // Starts from the defaults, so the tests also see the default user agent; only the address and
    // the token are replaced.
    notegate::Configuration conf(std::string suffix = "/api") {
        auto c = notegate::Configuration::default_();
        c.base_path = server.url(suffix);
        c.bearer_access_token = "secret-token";
        return c;
    }
};

std::string display(const notegate::apis::Error& e) { return e.display(); }

TEST(NotegateUrlencode, FormSerialisation) {
    // Each of the two Chinese characters is three UTF-8 bytes and gives three escapes; the space
    // becomes "+" and the slash %2F.
    EXPECT_EQ(notegate::apis::urlencode("笔记 a/b"), "%E7%AC%94%E8%AE%B0+a%2Fb");
    // The tilde is escaped here, although many URL encoders leave it alone.
    EXPECT_EQ(notegate::apis::urlencode("a~b*c-._"), "a%7Eb*c-._");
}

TEST(NotegateClient, RequestsCarryPathQueryBearerAndUserAgent) {
    Stub stub;
    struct Case {
        NoteListParams params;
        std::string suffix;
        std::string target;
    };
    // Besides plain queries, the cases fix the edges of URL building: no query leaves out the "?",
    // a zone with a slash stays one segment, and a base path ending in "/" or an empty zone gives
    // a double slash that is kept.
    const std::vector<Case> cases = {
        {{.zone = "z1", .page = 2, .limit = 10}, "/api", "/api/z1/note/list?page=2&limit=10"},
        {{.zone = "z1"}, "/api", "/api/z1/note/list"},
        {{.zone = "z 1/é", .keyword = "a b", .path_id = "p/1", .order = NoteOrder::CtimeRev, .source = NoteSource::Clips,
          .search = 1},
         "/api", "/api/z+1%2F%C3%A9/note/list?keyword=a+b&path_id=p%2F1&order=ctime_rev&source=clips&search=1"},
        {{.zone = "z1"}, "/api/", "/api//z1/note/list"},
        {{.zone = ""}, "/api", "/api//note/list"},
    };
    for (const auto& c : cases) {
        // The call must succeed first; otherwise last() might not show this case's request.
        ASSERT_TRUE(note_list(stub.conf(c.suffix), c.params));
        auto seen = stub.server.last();
        EXPECT_EQ(seen.target, c.target);
        EXPECT_EQ(seen.header("authorization"), "Bearer secret-token");
        EXPECT_EQ(seen.header("user-agent"), "notegate/1.0.0/cpp");
    }
    stub.body = kGetOk;
    // `branch` is 0 but set, so it has to appear in the query.
    auto got = note_get(stub.conf(), {.zone = "z1", .id = "n 1", .html = 1, .branch = 0});
    ASSERT_TRUE(got) << display(got.error());
    EXPECT_EQ(stub.server.last().target, "/api/z1/note/get?id=n+1&html=1&branch=0");
    EXPECT_EQ(got->body->doc.update_at, 20);
    EXPECT_EQ(got->body->dir.name_path, "/P") << "a model may come as an array of its fields";
    EXPECT_EQ(got->body->content_html, "<p>x</p>");
}

TEST(NotegateClient, ListBodyWritesBackAsJson) {
    Stub stub;
    auto list = note_list(stub.conf(), {.zone = "z1"});
    ASSERT_TRUE(list);
    // The item's `extra` key from the input is gone, since writing back covers only the model's
    // fields.
    EXPECT_EQ(list->body->to_json(), Json::parse(R"({"cursor": "c1", "items": [{"id": "n1", "create_at": 10,
        "category": "c", "title": "t", "summary": "s", "source": "original"}]})"));
    // Without a cursor the key is left out, not written as null, and the empty list stays [].
    stub.body = R"({"code": "ok", "body": {"items": []}})";
    EXPECT_EQ(note_list(stub.conf(), {.zone = "z1"})->body->to_json(), Json::parse(R"({"items": []})"));
    // `code` alone is a valid answer; the other two frame fields stay empty.
    stub.body = R"({"code": "ok"})";
    auto bare = note_list(stub.conf(), {.zone = "z1"});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->message);
    EXPECT_FALSE(bare->body);
}

// Goes through the three places where an answer can fail: the status, the JSON syntax and the
// model. The last parts look inside the error that is kept for a failing status.
TEST(NotegateClient, ErrorStatusesAndBadBodies) {
    Stub stub;
    struct Case {
        int status;
        std::string body;
        std::string display_prefix;
    };
    // Prefixes are compared because the parser's own wording follows "error in json: " for broken
    // JSON. An empty prefix marks a case that must succeed: the 302 lies outside 400 to 599, so
    // its body is read as a model. The 204 fails because its empty body is not JSON.
    const std::vector<Case> cases = {
        {404, "not found", "error in response: status code 404 Not Found"},
        {401, "{}", "error in response: status code 401 Unauthorized"},
        {599, "x", "error in response: status code 599 <unknown status code>"},
        {200, "{}", "error in json: missing field `code`"},
        {204, "", "error in json: "},
        {200, "not json", "error in json: "},
        {302, R"({"code": "ok"})", ""},
        {200, R"({"code": "ok", "body": {"items": [{"id": "n", "create_at": 1, "category": "c", "title": "t",
            "summary": "s"}]}})", "error in json: missing field `source`"},
        {200, R"({"code": "ok", "body": {"items": [{"id": "n", "create_at": 1.5, "category": "c", "title": "t",
            "summary": "s", "source": "x"}]}})", "error in json: invalid type: floating point `1.5`, expected i64"},
        {200, R"({"code": 1})", "error in json: invalid type: integer `1`, expected a string"},
        {200, R"("text")", "error in json: invalid type: string \"text\", expected struct NoteList200Response"},
    };
    for (const auto& c : cases) {
        stub.status = c.status;
        stub.body = c.body;
        auto out = note_list(stub.conf(), {.zone = "z1"});
        if (c.display_prefix.empty()) {
            EXPECT_TRUE(out) << c.status << " is read as the answer model";
            continue;
        }
        ASSERT_FALSE(out) << c.body;
        EXPECT_TRUE(display(out.error()).starts_with(c.display_prefix)) << display(out.error());
    }

    // A JSON body on a failing status is kept twice, as raw text and as the parsed entity, and is
    // not checked against a model.
    stub.status = 500;
    stub.body = R"({"err": 1})";
    auto failed = note_list(stub.conf(), {.zone = "z1"});
    ASSERT_FALSE(failed);
    const auto& content = std::get<notegate::apis::ResponseContent>(failed.error().kind);
    EXPECT_EQ(content.status, 500);
    EXPECT_EQ(content.content, R"({"err": 1})");
    ASSERT_TRUE(content.entity);
    EXPECT_EQ(content.entity->value, Json::parse(R"({"err": 1})"));
    // A response error carries no underlying message, so there is no cause.
    EXPECT_FALSE(failed.error().cause());
    stub.body = "not found";
    // The same status with a body that is not JSON still gives a response error, only without an
    // entity.
    EXPECT_FALSE(std::get<notegate::apis::ResponseContent>(note_list(stub.conf(), {.zone = "z"}).error().kind).entity);

    stub.status = 200;
    // `is_default` is above the 32-bit limit of 2147483647 while the fields read before it are
    // valid, so the range error is the one reported. Here `dir` comes in its object form.
    stub.body = R"({"code": "ok", "message": null, "body": {"doc": {"id": "n1", "update_at": 20, "fork_from": 0,
        "branch": 0, "path_id": "p", "category": "c", "data": null, "title": "t", "summary": "s", "source": "o",
        "extra": null}, "zone": {"id": "z", "update_at": 1, "name": "Z", "is_default": 3000000000, "deleted": 0,
        "sync_cloud": 0, "delete_at": 0}, "dir": {"id_path": "a", "name_path": "b"}}})";
    auto wide = note_get(stub.conf(), {.zone = "z", .id = "n1"});
    ASSERT_FALSE(wide);
    EXPECT_EQ(display(wide.error()), "error in json: invalid value: integer `3000000000`, expected i32");
}

TEST(NotegateClient, TransportFailuresAreMiddlewareOrHttp) {
    unsigned short port;
    {
        // The server lives only inside this block. Its port is noted and then released, so the
        // request below meets a port where nothing is expected to listen.
        Stub gone;
        port = gone.server.port();
    }
    auto conf = notegate::Configuration::default_();
    conf.base_path = "http://127.0.0.1:" + std::to_string(port) + "/api";
    auto refused = note_list(conf, {.zone = "z"});
    ASSERT_FALSE(refused);
    // A refused connection fails before a response, and the request itself was valid, which makes
    // it Middleware.
    EXPECT_TRUE(std::holds_alternative<notegate::apis::Error::Middleware>(refused.error().kind)) << refused.error().debug();
    EXPECT_TRUE(display(refused.error()).starts_with("error in middleware: "));

    // The operation path is appended to this text, but the result is still no URL; the request
    // cannot be formed, which makes it Http.
    conf.base_path = "not a url";
    auto unbuildable = note_list(conf, {.zone = "z"});
    ASSERT_FALSE(unbuildable);
    EXPECT_TRUE(std::holds_alternative<notegate::apis::Error::Http>(unbuildable.error().kind)) << unbuildable.error().debug();
}

// Fixes the default settings and the exact debug layout, where text content is quoted and the
// entity appears as bare JSON.
TEST(NotegateClient, DefaultsAndDebugForm) {
    auto conf = notegate::Configuration::default_();
    EXPECT_EQ(conf.base_path, "http://127.0.0.1:9080/_tavlon/api");
    EXPECT_EQ(conf.client.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(conf.client.total_timeout, std::chrono::seconds(30));
    EXPECT_FALSE(conf.bearer_access_token);
    notegate::apis::Error e{notegate::apis::ResponseContent{404, "nf", notegate::apis::UnknownValue{Json(1)}}};
    EXPECT_EQ(e.debug(), R"(ResponseError(ResponseContent { status: 404, content: "nf", entity: Some(UnknownValue(1)) }))");
}

}  // namespace
