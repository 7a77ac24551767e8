/*
 * Runs the HTTP client against a small server on the loopback interface and checks both ends: what
 * the server saw and what the client returned. Each test gives the server a handler that picks a
 * reply by request target, then sends through a reusable client or the one-shot fetch. Failures
 * are checked by kind and by whether they came before the response. The last tests need no server
 * and cover charset decoding, reason phrases and the shortening of URLs for display.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/src/http_client/charset.hpp"
#include "base/src/http_client/client.hpp"
#include "base/src/http_client/reason_phrase.hpp"
#include "base/src/http_client/redact.hpp"
#include "base/tests/support/loopback_http_server.hpp"

namespace fs = std::filesystem;
using namespace utils::http;
using namespace std::chrono_literals;

namespace {

loopback::Reply ok(std::string body, std::string type = "text/plain") {
    loopback::Reply r;
    r.body = std::move(body);
    // The extra header gives tests something to look up and, after a redirect, marks the headers
    // as coming from the final reply.
    r.headers = {{"Content-Type", std::move(type)}, {"X-Extra", "yes"}};
    return r;
}

loopback::Reply redirect(std::string to) {
    loopback::Reply r;
    r.status = 302;
    r.headers = {{"Location", std::move(to)}};
    return r;
}

Request get(std::string url) { return Request{.url = std::move(url)}; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(HttpClient, GetReturnsStatusHeadersBodyAndSendsIdentity) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        // Compares the raw target with its query, so "/a?x=1" falls through to the normal reply.
        if (req.target == "/missing") {
            loopback::Reply r = ok("gone");
            r.status = 404;
            return r;
        }
        return ok("hello", "text/plain; charset=utf-8");
    });
    auto client = Client::create({.user_agent = "sorvik-test/1"});
    // Creation can fail, for instance on a bad user agent, so the client is checked before it is
    // used.
    ASSERT_TRUE(client);
    auto res = client->send(Request{.url = server.url("/a?x=1"), .headers = {{"X-Trace", "42"}}, .bearer_token = "tok"});
    ASSERT_TRUE(res) << res.error().message;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "hello");
    EXPECT_EQ(res->body_size, 5u);
    EXPECT_EQ(res->content_type(), "text/plain; charset=utf-8");
    // Header names are matched without regard to case; a header that did not arrive gives an empty
    // optional.
    EXPECT_EQ(res->header("x-EXTRA"), "yes");
    EXPECT_FALSE(res->header("X-None"));
    // Without a redirect, the final URL is the requested one, query included.
    EXPECT_EQ(res->final_url, server.url("/a?x=1"));
    auto seen = server.last();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/a?x=1");
    EXPECT_EQ(seen.header("user-agent"), "sorvik-test/1");
    EXPECT_EQ(seen.header("authorization"), "Bearer tok");
    EXPECT_EQ(seen.header("x-trace"), "42");

    // The status is not judged: a 404 is a response like any other.
    auto missing = client->send(get(server.url("/missing")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "gone");
}

TEST(HttpClient, PostSendsBodyWithItsTypeAndNothingElse) {
    loopback::Server server([](const loopback::SeenRequest&) { return ok("{}"); });
    auto with_body = fetch(Request{.method = Method::Post,
                                   .url = server.url("/p"),
                                   .body = R"({"a":1})",
                                   .content_type = "application/json"});
    ASSERT_TRUE(with_body);
    auto seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, R"({"a":1})");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    // An Expect header would ask the server for an interim answer before the body is sent, which
    // costs a wait.
    EXPECT_FALSE(seen.has("expect"));

    ASSERT_TRUE(fetch(Request{.method = Method::Post, .url = server.url("/p")}));
    seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "");
    EXPECT_FALSE(seen.has("content-type"));
    // A POST without a body still states its length, so the server knows that nothing follows.
    EXPECT_EQ(seen.header("content-length"), "0");

    // An empty bearer token is still sent.
    ASSERT_TRUE(fetch(Request{.url = server.url("/g"), .bearer_token = ""}));
    // The optional token is set but empty, which differs from leaving it out: the header is sent
    // with the scheme alone.
    EXPECT_EQ(server.last().header("authorization"), "Bearer");
}

TEST(HttpClient, RedirectsAreFollowedUpToTheCap) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        if (req.target == "/loop") return redirect("/loop");
        if (req.target.starts_with("/hop/")) {
            // Skips the five characters of "/hop/" and counts down: "/hop/3" redirects to
            // "/hop/2", and "/hop/0" answers with the body.
            int n = std::stoi(req.target.substr(5));
            return n == 0 ? ok("landed") : redirect("/hop/" + std::to_string(n - 1));
        }
        if (req.target == "/to-file") return redirect("file:///etc/passwd");
        if (req.target == "/to-ftp") return redirect("ftp://127.0.0.1/x");
        return ok("?");
    });
    // Ten redirects are exactly the default cap, so this one still arrives; "/hop/11" below needs
    // one more and fails.
    auto ten = fetch(get(server.url("/hop/10")));
    ASSERT_TRUE(ten) << ten.error().message;
    EXPECT_EQ(ten->body, "landed");
    EXPECT_EQ(ten->final_url, server.url("/hop/0"));
    EXPECT_EQ(ten->header("x-extra"), "yes");  // the last response's headers only
    EXPECT_FALSE(ten->header("location"));

    // The server's counter keeps running across the test, so the loop is measured as a difference.
    const int before = server.requests();
    auto loop = fetch(get(server.url("/loop")));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().kind, HttpErrorKind::Redirects);
    // Redirect replies did arrive, yet they do not count as the response; this holds until a final
    // answer begins.
    EXPECT_TRUE(loop.error().before_response());
    EXPECT_EQ(server.requests() - before, 11);  // the request and ten redirects

    auto eleven = fetch(get(server.url("/hop/11")));
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().kind, HttpErrorKind::Redirects);

    // Without following, the redirect is the answer.
    auto unfollowed = fetch(get(server.url("/hop/3")), {.max_redirects = 0});
    ASSERT_TRUE(unfollowed);
    EXPECT_EQ(unfollowed->status, 302);
    EXPECT_EQ(unfollowed->header("location"), "/hop/2");

    // The scheme is checked again for each redirect target, so a server cannot lead the client to
    // a local file or to FTP.
    for (const char* target : {"/to-file", "/to-ftp"}) {
        auto refused = fetch(get(server.url(target)));
        ASSERT_FALSE(refused) << target;
        EXPECT_EQ(refused.error().kind, HttpErrorKind::Protocol) << target;
        EXPECT_TRUE(refused.error().before_response());
    }
}

TEST(HttpClient, HttpsOnlyRedirectsRefuseClearText) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        return req.target == "/hop" ? redirect("/landed") : ok("landed");
    });
    Request req = get(server.url("/hop"));
    req.https_redirects_only = true;
    auto refused = fetch(req);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpErrorKind::Protocol);
    // The rule covers redirects and not the first URL: the clear-text request to "/hop" is sent,
    // but "/landed" is not asked for.
    EXPECT_EQ(server.requests(), 1);

    req.https_redirects_only = false;
    auto followed = fetch(req);
    ASSERT_TRUE(followed) << followed.error().message;
    EXPECT_EQ(followed->body, "landed");
}

TEST(HttpClient, OnlyHttpAndHttpsAreRequested) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/"}) {
        auto res = fetch(get(url));
        ASSERT_FALSE(res) << url;
        EXPECT_EQ(res.error().kind, HttpErrorKind::Protocol) << url;
        EXPECT_TRUE(res.error().before_response()) << url;
    }
    // A blank in the host makes the URL unusable; the test pins that this fails early, but not
    // which kind of error it is.
    auto malformed = fetch(get("http://exa mple.com/"));
    ASSERT_FALSE(malformed);
    EXPECT_TRUE(malformed.error().before_response());
}

TEST(HttpClient, ConnectionRefusedIsAConnectError) {
    unsigned short port;
    {
        // The server lives just in this block. Once it is destroyed, its port has no listener, so
        // the connection attempt is refused.
        loopback::Server gone([](const loopback::SeenRequest&) { return ok(""); });
        port = gone.port();
    }
    auto res = fetch(get("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().kind, HttpErrorKind::Connect);
    EXPECT_TRUE(res.error().before_response());
}

TEST(HttpClient, BodiesOverTheCapFailAfterTheResponseStarted) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        if (req.target == "/chunked") {
            loopback::Reply r;
            std::string chunk(1000, 'x');
            std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // Chunk sizes are written in hexadecimal: 3e8 is 1000, so five chunks make 5000 bytes,
            // and the zero chunk ends the body.
            for (int i = 0; i < 5; ++i) raw += "3e8\r\n" + chunk + "\r\n";
            raw += "0\r\n\r\n";
            r.raw = raw;
            r.close = true;
            return r;
        }
        return ok(std::string(4096, 'y'));
    });
    // Both targets exceed 2048 bytes, one with an ordinary reply of 4096 bytes and one in chunks.
    // A chunked reply does not announce its total, so the cap has to be applied to the bytes as
    // they come in.
    for (const char* target : {"/sized", "/chunked"}) {
        auto res = fetch(get(server.url(target)), {.max_body_bytes = 2048});
        ASSERT_FALSE(res) << target;
        EXPECT_EQ(res.error().kind, HttpErrorKind::BodyTooLarge) << target;
        EXPECT_FALSE(res.error().before_response()) << target;
        EXPECT_EQ(res.error().message, "response body exceeds the limit of 2048 bytes");
    }
    // The cap is inclusive: a body of exactly 5000 bytes passes a limit of 5000.
    auto fits = fetch(get(server.url("/chunked")), {.max_body_bytes = 5000});
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->body.size(), 5000u);
}

TEST(HttpClient, StalledServersEndAtTheTimeout) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        loopback::Reply r;
        if (req.target == "/mid-body") {
            // Announces 100 bytes but sends the seven of "partial", so the client has its response
            // and then waits for a rest that does not come.
            r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial";
        }
        r.stall = 10s;
        return r;
    });
    const auto start = std::chrono::steady_clock::now();
    auto before = fetch(get(server.url("/silent")), {.total_timeout = 300ms});
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().kind, HttpErrorKind::Timeout);
    EXPECT_TRUE(before.error().before_response());

    auto during = fetch(get(server.url("/mid-body")), {.total_timeout = 300ms});
    ASSERT_FALSE(during);
    EXPECT_EQ(during.error().kind, HttpErrorKind::Timeout);
    // The status line had arrived when time ran out, which sets this timeout apart from the silent
    // one above.
    EXPECT_FALSE(during.error().before_response());
    // The bound for both calls together lies below a single stall of ten seconds, so passing shows
    // that the client gave up by itself. It is far above twice 300 ms to allow for slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST(HttpClient, BodiesStreamToAFileAndFailuresRemoveIt) {
    loopback::Server server([](const loopback::SeenRequest& req) {
        if (req.target == "/big") return ok(std::string(10000, 'b'));
        return ok(std::string(3000, 'a'));
    });
    char tmpl[] = "/tmp/http_client_test_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path out = dir / "archive.zip";

    // With a target file the body stays out of memory: the string is empty and body_size tells how
    // much was received.
    auto res = fetch(Request{.url = server.url("/file"), .body_to_file = out});
    ASSERT_TRUE(res) << res.error().message;
    EXPECT_TRUE(res->body.empty());
    EXPECT_EQ(res->body_size, 3000u);
    EXPECT_EQ(read_file(out), std::string(3000, 'a'));

    // Writes to the path of the earlier download, so its failure leaves neither the partial body
    // nor the old content.
    auto big = fetch(Request{.url = server.url("/big"), .body_to_file = out}, {.max_body_bytes = 5000});
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind, HttpErrorKind::BodyTooLarge);
    EXPECT_FALSE(fs::exists(out));

    auto no_dir = fetch(Request{.url = server.url("/file"), .body_to_file = dir / "none" / "x"});
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().kind, HttpErrorKind::File);
    // Counts "/file" and "/big". The output file must therefore be opened before the request goes
    // out.
    EXPECT_EQ(server.requests(), 2);  // nothing was sent for the file that cannot be made
    fs::remove_all(dir);
}

TEST(HttpClient, OneClientKeepsItsConnection) {
    loopback::Server server([](const loopback::SeenRequest&) { return ok("k"); });
    auto client = Client::create();
    ASSERT_TRUE(client);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->send(get(server.url("/" + std::to_string(i)))));
    // Three requests in a row share one connection, while the separate fetch below opens a second.
    EXPECT_EQ(server.connections(), 1);
    ASSERT_TRUE(fetch(get(server.url("/x"))));
    EXPECT_EQ(server.connections(), 2);
}

TEST(HttpClient, HeaderValuesCannotSplitTheRequest) {
    loopback::Server server([](const loopback::SeenRequest&) { return ok(""); });
    // Each row puts a line break or a colon where it would end a header early or start another: in
    // the token, a value, a name and the content type.
    std::vector<Request> bad = {
        Request{.url = server.url("/"), .bearer_token = "t\r\nX-Injected: 1"},
        Request{.url = server.url("/"), .headers = {{"X-A", "v\nX-Injected: 1"}}},
        Request{.url = server.url("/"), .headers = {{"X-A: b", "v"}}},
        Request{.method = Method::Post, .url = server.url("/"), .content_type = "a\r\nb: c"},
    };
    for (const auto& req : bad) {
        auto res = fetch(req);
        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().kind, HttpErrorKind::InvalidRequest);
    }
    // The user agent belongs to the client and not to a request, so it is checked when the client
    // is made.
    EXPECT_FALSE(Client::create({.user_agent = "ua\r\nX: y"}));
    // All of these are refused before anything is sent, so the server's count stays at zero.
    EXPECT_EQ(server.requests(), 0);
}

TEST(HttpClient, TextIsDecodedByTheDeclaredCharset) {
    struct Case {
        const char* content_type;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"text/plain", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain; charset=ISO-8859-1", "caf\xe9", "caf\xc3\xa9"},
        {"text/html;charset=\"windows-1252\"", "\x80", "\xe2\x82\xac"},
        {"text/plain; Charset=Shift_JIS", "\x82\xa0", "\xe3\x81\x82"},
        {"text/plain; charset=utf-8", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"text/plain; charset=no-such-charset", "a\xff", "a\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        Response res;
        // The row with an empty type stands for a response without the header, which is read as
        // UTF-8.
        if (*c.content_type) res.headers = {{"Content-Type", c.content_type}};
        res.body = c.bytes;
        // Must run before take_text, which empties the body. An unknown charset falls back to
        // UTF-8 with invalid bytes replaced, as the last row shows.
        EXPECT_EQ(res.text(), c.text) << c.content_type;
        EXPECT_EQ(res.take_text(), c.text) << c.content_type;  // moved or decoded, the same text
        EXPECT_TRUE(res.body.empty()) << c.content_type;
    }
    EXPECT_EQ(charset_param("text/plain; format=flowed; charset=latin1"), "latin1");
    // A parameter without a value counts as no charset at all.
    EXPECT_FALSE(charset_param("text/plain; charset="));
    EXPECT_FALSE(charset_param("text/plain"));
}

TEST(HttpClient, ReasonPhrases) {
    const std::vector<std::pair<long, std::optional<std::string_view>>> cases = {
        {200, "OK"}, {203, "Non-Authoritative Information"}, {401, "Unauthorized"}, {404, "Not Found"},
        {418, "I'm a teapot"}, {500, "Internal Server Error"}, {511, "Network Authentication Required"},
        {0, std::nullopt}, {299, std::nullopt}, {599, std::nullopt}, {1000, std::nullopt},
    };
    // A code without a known phrase gives no value, even inside a valid class such as 299, and a
    // code beyond the usual range is accepted as input.
    for (const auto& [code, phrase] : cases) EXPECT_EQ(reason_phrase(code), phrase) << code;
}

TEST(HttpClient, RedactedUrlsKeepNoCredentialsOrQuery) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://user:pw@example.com:8443/a/b?token=s#frag", "https://example.com:8443/a/b?…"},
        {"http://example.com/data.json", "http://example.com/data.json"},
        {"http://example.com", "http://example.com/"},
        {"not a url", "<unparsable url>"},
    };
    // Credentials and fragment vanish, while port and path stay. A query leaves just a mark that
    // there was one, a URL without a path gains "/", and text that cannot be parsed is not echoed.
    for (const auto& [url, shown] : cases) EXPECT_EQ(redact_url(url), shown) << url;
}
