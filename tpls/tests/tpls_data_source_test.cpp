#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "base/src/log.hpp"
#include "base/tests/support/loopback_http_server.hpp"
#include "tpls/src/data_source/cache.hpp"
#include "tpls/src/data_source/json_hash.hpp"
#include "tpls/src/data_source/remote.hpp"
#include "tpls/src/engine_error.hpp"
#include "tpls/src/functions/data_source.hpp"
#include "tpls/tests/tpls_test_support.hpp"

namespace {

using temra::Json;
namespace fs = std::filesystem;

using tpls_test::args_of;

std::string chain(const temra::Error& error) { return tpls_test::error_chain(error); }

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        tpls::DATA_SOURCE_CACHE.reset();
        tpls::SharedContext context;
        context.root_dir = fs::canonical(dir_.path()).string();
        fn_ = std::make_unique<tpls::FuncDataSource>(std::make_shared<const tpls::SharedContext>(context));
    }
    void TearDown() override {
        tpls::DATA_SOURCE_CACHE.reset();
        tpls::remote_limits() = {};
    }

    void data(const std::string& name, std::string_view content) { dir_.write("_sorvik/_source/" + name, content); }

    Json ok(const temra::Args& args) {
        auto out = fn_->call(args);
        EXPECT_TRUE(out) << (out ? "" : chain(out.error()));
        return out ? *out : Json();
    }
    std::string err(const temra::Args& args) {
        auto out = fn_->call(args);
        EXPECT_FALSE(out) << (out ? out->dump() : "");
        return out ? std::string() : chain(out.error());
    }

    tpls_test::ScratchDir dir_;
    std::unique_ptr<tpls::FuncDataSource> fn_;
};

TEST_F(DataSourceTest, LocalSourcesInEachFormat) {
    data("menu.json", R"({"items": [1, 2.5, "x"]})");
    data("menu.yaml", "items:\n  - home\n  - 3\n");
    data("site.toml",
         "title = \"T\"\nn = 7\n[when]\nat = 1979-05-27T07:32:00Z\nday = 1979-05-27\nlocal = 1979-05-27T07:32:00\n"
         "[[list]]\nk = true\n");
    data("people.csv", "name, age\nAnn, 30\n\"Bo, Jr\", 41\n");
    data("colon.txt", "a:b\n1:2\n");
    data("only-header.csv", "a,b\n");
    struct Case {
        temra::Args args;
        Json expected;
    };
    std::vector<Case> cases;
    cases.push_back({args_of({{"src", "menu.json"}}), Json::parse(R"({"items": [1, 2.5, "x"]})")});
    cases.push_back({args_of({{"src", "/menu.yaml"}}), Json::parse(R"({"items": ["home", 3]})")});
    cases.push_back({args_of({{"src", "site.toml"}}),
                     Json::parse(R"({"title": "T", "n": 7, "when": {"at": "1979-05-27T07:32:00Z",
                        "day": "1979-05-27", "local": "1979-05-27T07:32:00"}, "list": [{"k": true}]})")});
    cases.push_back({args_of({{"src", "people.csv"}}),
                     Json::parse(R"([{"name": "Ann", "age": "30"}, {"name": "Bo, Jr", "age": "41"}])")});
    cases.push_back({args_of({{"src", "colon.txt"}, {"format", "csv"}, {"csv_delimiter", "::"}}),
                     Json::parse(R"([{"a": "1", "b": "2"}])")});
    cases.push_back({args_of({{"src", "only-header.csv"}, {"csv_delimiter", ""}}), Json::array()});
    // The largest cache time decodes; local reads ignore it.
    cases.push_back({args_of({{"src", "menu.json"}, {"cache_secs", 4294967295u}, {"post", nullptr}}),
                     Json::parse(R"({"items": [1, 2.5, "x"]})")});
    for (const auto& c : cases) EXPECT_EQ(ok(c.args), c.expected) << c.expected.dump();
    EXPECT_FALSE(tpls::DATA_SOURCE_CACHE.load()) << "local reads are never cached";
}

TEST_F(DataSourceTest, LanguageVariantIsTriedFirst) {
    data("menu.yaml", "lang: plain");
    data("menu.en.yaml", "lang: en");
    data("a/b.yaml", "lang: slash");
    EXPECT_EQ(ok(args_of({{"src", "/menu.yaml"}, {"__lang", "en"}}))["lang"], "en");
    EXPECT_EQ(ok(args_of({{"src", "/menu.yaml"}, {"__lang", "fr"}}))["lang"], "plain");
    EXPECT_EQ(ok(args_of({{"src", "/menu.yaml"}, {"__lang", 5}}))["lang"], "plain");
    EXPECT_EQ(ok(args_of({{"src", "/menu.yaml"}, {"__lang", "x/../en"}}))["lang"], "plain");
    EXPECT_EQ(err(args_of({{"src", "nothing.yaml"}, {"__lang", "en"}})),
              "read source data failed: not found target file: "
              "[\"_sorvik/_source/nothing.en.yaml\", \"_sorvik/_source/nothing.yaml\"]");
}

TEST_F(DataSourceTest, ArgumentsAreDecodedStrictly) {
    const std::vector<std::pair<temra::Args, std::string>> cases = {
        {args_of({}), "missing field `src`"},
        {args_of({{"src", 5}}), "invalid type: integer `5`, expected a string"},
        {args_of({{"src", nullptr}}), "invalid type: null, expected a string"},
        {args_of({{"src", "a.json"}, {"cache_secs", -1}}), "invalid value: integer `-1`, expected u32"},
        {args_of({{"src", "a.json"}, {"cache_secs", 4294967296}}), "invalid value: integer `4294967296`, expected u32"},
        {args_of({{"src", "a.json"}, {"cache_secs", 60.0}}), "invalid type: floating point `60.0`, expected u32"},
        {args_of({{"src", "a.json"}, {"format", "JSON"}}),
         "unknown variant `JSON`, expected one of `json`, `yaml`, `toml`, `csv`"},
        {args_of({{"src", "a.json"}, {"json_payload", Json::array()}}), "invalid type: sequence, expected a map"},
        {args_of({{"src", "a.json"}, {"post", "yes"}}), "invalid type: string \"yes\", expected a boolean"},
        {args_of({{"src", "a.json"}, {"bearer", 1}}), "invalid type: integer `1`, expected a string"},
    };
    for (const auto& [args, reason] : cases) EXPECT_EQ(err(args), "parse arguments failed: " + reason);
}

TEST_F(DataSourceTest, FormatComesFromTheEndingBeforeAnyAccess) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"menu.JSON", "unrecognized format: JSON: Matching variant not found"},
        {"noending", "unrecognized format: noending: Matching variant not found"},
        {"http://127.0.0.1:1/api", "unrecognized format: 1:1/api: Matching variant not found"},
    };
    for (const auto& [src, text] : cases) EXPECT_EQ(err(args_of({{"src", src}})), text);
}

TEST_F(DataSourceTest, LocalSourcesStayInsideTheDataFolder) {
    dir_.write("secret.json", R"({"secret": 1})");
    data("inside.json", "{}");
    fs::create_directory_symlink(dir_.path(), dir_.path() / "_sorvik/_source/link");
    for (const char* src : {"../../secret.json", "/../../secret.json", "link/secret.json"}) {
        std::string text = err(args_of({{"src", src}}));
        EXPECT_TRUE(text.starts_with("read source data failed: not found target file: ")) << src << ": " << text;
    }
    // Only http:// and https:// are remote; any other scheme, or one not in lower case, is a
    // local path below the data folder.
    for (const char* src : {"HTTP://127.0.0.1/x.json", "file:///etc/passwd", "ftp://127.0.0.1/x.json"})
        EXPECT_TRUE(err(args_of({{"src", src}, {"format", "json"}})).starts_with("read source data failed")) << src;
    EXPECT_EQ(ok(args_of({{"src", "inside.json"}})), Json::object());
    EXPECT_EQ(ok(args_of({{"src", "link/_sorvik/_source/inside.json"}})), Json::object()) << "resolves inside";
}

TEST_F(DataSourceTest, UnreadableContentNamesItsFormat) {
    data("bad.json", "{");
    data("bad.yaml", "a: [");
    data("bad.toml", "a = ");
    data("short.csv", "a,b\n1\n");
    data("long.csv", "a,b\n1,2,3\n");
    data("header.csv", "\"a\"b,c\n1,2\n");
    // Nested deeper than template data may be.
    data("deep.json", std::string(300, '[') + std::string(300, ']'));
    data("deep.yaml", std::string(300, '[') + std::string(300, ']'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bad.json", "invalid json source content"}, {"bad.yaml", "invalid yaml source content"},
        {"deep.json", "invalid json source content"}, {"deep.yaml", "invalid yaml source content"},
        {"bad.toml", "invalid toml source content"}, {"short.csv", "parse csv data failed"},
        {"long.csv", "parse csv data failed"},       {"header.csv", "parse csv header failed"},
    };
    for (const auto& [src, message] : cases) {
        auto out = fn_->call(args_of({{"src", src}}));
        ASSERT_FALSE(out) << src;
        EXPECT_EQ(out.error().display(), message);
        EXPECT_TRUE(out.error().source()) << src << " keeps the reader's error";
    }
}

class RemoteDataSourceTest : public DataSourceTest {
protected:
    loopback::Server server_{[this](const loopback::SeenRequest& req) { return answer(req); }};

    loopback::Reply answer(const loopback::SeenRequest& req) {
        loopback::Reply r;
        if (req.target == "/data.json") r.body = R"({"n": 1})";
        else if (req.target == "/data.yaml") r.body = "n: 1\n";
        else if (req.target == "/data.toml") r.body = "n = 1\n";
        else if (req.target == "/data.csv") r.body = "n\n1\n";
        else if (req.target == "/latin1.json") {
            r.body = "{\"s\": \"caf\xe9\"}";
            r.headers = {{"Content-Type", "application/json; charset=ISO-8859-1"}};
        } else if (req.target == "/echo.json") {
            r.body = Json{{"method", req.method}, {"body", req.body}, {"auth", req.header("authorization")},
                          {"has_auth", req.has("authorization")}, {"type", req.header("content-type")}}
                         .dump();
        } else if (req.target == "/count.json") {
            r.body = Json{{"n", ++counted_}}.dump();
        } else if (req.target == "/missing.json") {
            r.status = 404;
            r.body = "<html>not found</html>";
        } else if (req.target == "/html.json") {
            r.body = "<html>not json</html>";
        } else if (req.target == "/loop.json") {
            r.status = 302;
            r.headers = {{"Location", "/loop.json"}};
        } else if (req.target == "/to-file.json") {
            r.status = 302;
            r.headers = {{"Location", "file:///etc/passwd"}};
        } else if (req.target == "/to-ftp.json") {
            r.status = 302;
            r.headers = {{"Location", "ftp://127.0.0.1/x.json"}};
        } else if (req.target == "/big.json") {
            r.body = "[" + std::string(9000, ' ') + "]";
        } else if (req.target == "/stall.json") {
            r.stall = std::chrono::seconds(20);
        }
        return r;
    }
    std::string url(const std::string& path) { return server_.url(path); }
    int counted_ = 0;
};

TEST_F(RemoteDataSourceTest, RemoteSourcesInEachFormat) {
    EXPECT_EQ(ok(args_of({{"src", url("/data.json")}})), Json::parse(R"({"n": 1})"));
    EXPECT_EQ(ok(args_of({{"src", url("/data.yaml")}})), Json::parse(R"({"n": 1})"));
    EXPECT_EQ(ok(args_of({{"src", url("/data.toml")}})), Json::parse(R"({"n": 1})"));
    EXPECT_EQ(ok(args_of({{"src", url("/data.csv")}})), Json::parse(R"([{"n": "1"}])"));
    EXPECT_EQ(ok(args_of({{"src", url("/latin1.json")}}))["s"], "caf\xc3\xa9");
    EXPECT_EQ(ok(args_of({{"src", url("/data.json")}, {"format", "yaml"}})), Json::parse(R"({"n": 1})"))
        << "a remote text is parsed in the format given, not by its ending";
}

TEST_F(RemoteDataSourceTest, MethodBodyAndBearer) {
    Json payload = Json::parse(R"({"b": 2, "a": [1]})");
    auto post = ok(args_of({{"src", url("/echo.json")}, {"post", true}, {"json_payload", payload}, {"bearer", "tok"}}));
    EXPECT_EQ(post["method"], "POST");
    EXPECT_EQ(post["body"], R"({"a":[1],"b":2})");
    EXPECT_EQ(post["type"], "application/json");
    EXPECT_EQ(post["auth"], "Bearer tok");

    auto bare_post = ok(args_of({{"src", url("/echo.json")}, {"post", true}}));
    EXPECT_EQ(bare_post["method"], "POST");
    EXPECT_EQ(bare_post["body"], "");
    EXPECT_EQ(bare_post["has_auth"], false);

    auto get = ok(args_of({{"src", url("/echo.json")}, {"json_payload", payload}, {"bearer", ""}}));
    EXPECT_EQ(get["method"], "GET");
    EXPECT_EQ(get["body"], "");
    EXPECT_EQ(get["has_auth"], true) << "an empty token is still sent";
}

TEST_F(RemoteDataSourceTest, CacheHitMissExpiryAndKey) {
    auto call = [&](std::uint32_t secs, const char* page) {
        return ok(args_of({{"src", url("/count.json")}, {"cache_secs", secs}, {"__page_path", page}}))["n"];
    };
    EXPECT_EQ(call(60, "/a"), 1);
    EXPECT_EQ(call(60, "/a"), 1) << "hit";
    EXPECT_EQ(server_.requests(), 1);
    EXPECT_EQ(call(60, "/b"), 2) << "a different context value is another key";
    EXPECT_EQ(tpls::DATA_SOURCE_CACHE.load()->entries.size(), 2u);

    // Expiry: an entry serves calls strictly before its expiry time.
    temra::Args a = args_of({{"src", url("/count.json")}, {"cache_secs", 60}, {"__page_path", "/a"}});
    const std::uint64_t key = tpls::args_hash(a);
    auto entry = tpls::DATA_SOURCE_CACHE.load()->entries.at(key);
    EXPECT_GE(entry->expires_at, unix_now() + 59);
    EXPECT_LE(entry->expires_at, unix_now() + 60);
    tpls::DATA_SOURCE_CACHE.store(tpls::DATA_SOURCE_CACHE.load()->with(key, unix_now(), R"({"n": 100})"));
    EXPECT_EQ(call(60, "/a"), 3) << "expired at now: fetched again";
    EXPECT_EQ(call(60, "/a"), 3);

    const int before = server_.requests();
    auto entries = tpls::DATA_SOURCE_CACHE.load()->entries.size();
    EXPECT_EQ(call(0, "/a"), 4);
    EXPECT_EQ(ok(args_of({{"src", url("/count.json")}, {"__page_path", "/a"}}))["n"], 5);
    EXPECT_EQ(server_.requests() - before, 2) << "cache_secs 0 or absent: every call fetches";
    EXPECT_EQ(tpls::DATA_SOURCE_CACHE.load()->entries.size(), entries);
}

TEST_F(RemoteDataSourceTest, BodiesThatFailToParseAreCachedButErrorAnswersAreNot) {
    EXPECT_EQ(err(args_of({{"src", url("/html.json")}, {"cache_secs", 60}})).substr(0, 27), "invalid json source content");
    EXPECT_EQ(err(args_of({{"src", url("/html.json")}, {"cache_secs", 60}})).substr(0, 27), "invalid json source content");
    EXPECT_EQ(server_.requests(), 1) << "the 200 body is served from the cache";

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(err(args_of({{"src", url("/missing.json")}, {"cache_secs", 60}})).substr(0, 27),
                  "invalid json source content");
    EXPECT_EQ(server_.requests(), 3) << "a 404 is used but not cached";
}

TEST_F(RemoteDataSourceTest, RefusalsAndFailures) {
    tpls::remote_limits().total_timeout = std::chrono::milliseconds(400);
    tpls::remote_limits().max_body_bytes = 4096;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/loop.json", "connect data source url failed"},
        {"/to-file.json", "connect data source url failed"},
        {"/to-ftp.json", "connect data source url failed"},
        {"/stall.json", "connect data source url failed"},
        {"/big.json", "read data source url failed"},
    };
    for (const auto& [path, message] : cases) {
        auto out = fn_->call(args_of({{"src", url(path)}, {"cache_secs", 60}}));
        ASSERT_FALSE(out) << path;
        EXPECT_EQ(out.error().display(), message) << path << ": " << chain(out.error());
    }
    EXPECT_FALSE(tpls::DATA_SOURCE_CACHE.load()) << "failed fetches leave the cache as it was";
    EXPECT_EQ(err(args_of({{"src", "http://127.0.0.1:1/x.json"}})).substr(0, 30), "connect data source url failed");
}

TEST(DataSourceLimits, DefaultsMatchTheFetchRules) {
    tpls::RemoteLimits defaults;
    EXPECT_EQ(defaults.total_timeout, std::chrono::seconds(30));
    EXPECT_EQ(defaults.max_body_bytes, 32u * 1024 * 1024);
}

TEST(JsonHash, KeysFollowTheValueNotItsSpelling) {
    EXPECT_EQ(tpls::json_hash(Json::parse(R"({"a": 1, "b": [true, null]})")),
              tpls::json_hash(Json::parse(R"({"b": [true, null], "a": 1})")));
    EXPECT_NE(tpls::json_hash(Json(1)), tpls::json_hash(Json("1")));
    EXPECT_EQ(tpls::json_hash(Json(0.0)), tpls::json_hash(Json(-0.0)));
    EXPECT_NE(tpls::json_hash(Json::array({Json::array({1}), 2})), tpls::json_hash(Json::array({1, Json::array({2})})));
    temra::Args args = args_of({{"z", 1}, {"a", "x"}});
    EXPECT_EQ(tpls::args_hash(args), tpls::json_hash(Json::parse(R"({"a": "x", "z": 1})")));
}

TEST(DataSourceCache, EvictsTheOldestPastItsBounds) {
    tpls::DataSourceCacheMap map;
    for (std::uint64_t k = 0; k < tpls::DataSourceCacheMap::kMaxEntries + 5; ++k) map = map.with(k, 100, "x");
    EXPECT_EQ(map.entries.size(), tpls::DataSourceCacheMap::kMaxEntries);
    EXPECT_FALSE(map.entries.count(4));
    EXPECT_TRUE(map.entries.count(5));
    EXPECT_TRUE(map.fresh(5, 99));
    EXPECT_FALSE(map.fresh(5, 100));

    const std::string half(tpls::DataSourceCacheMap::kMaxBytes / 2, 'h');
    tpls::DataSourceCacheMap bytes;
    bytes = bytes.with(1, 100, half).with(2, 100, half).with(3, 100, half);
    EXPECT_EQ(bytes.entries.size(), 2u);
    EXPECT_FALSE(bytes.entries.count(1));
    EXPECT_EQ(bytes.bytes, 2 * half.size());
    bytes = bytes.with(4, 100, std::string(tpls::DataSourceCacheMap::kMaxBytes + 1, 'x'));
    EXPECT_FALSE(bytes.entries.count(4)) << "a text over the byte bound alone is not kept";
}

}  // namespace

namespace {

// Runs ds calls with every level logged and stdout captured in a child process; the
// child fails when a secret shows in the output.
TEST(DataSourceLogging, SecretsStayOutOfLogLines) {
    EXPECT_EXIT(
        {
            char path[] = "/tmp/ds_log_XXXXXX";
            int fd = mkstemp(path);
            fflush(stdout);
            dup2(fd, 1);
            utils::log::init("trace");
            loopback::Server server([](const loopback::SeenRequest&) {
                loopback::Reply r;
                r.body = R"({"secret_body": 1})";
                r.headers = {{"X-Secret-Header", "header-value"}};
                return r;
            });
            tpls_test::ScratchDir dir;
            tpls::SharedContext context;
            context.root_dir = dir.str();
            tpls::FuncDataSource fn(std::make_shared<const tpls::SharedContext>(context));
            std::string url = "http://user:pass-word@127.0.0.1:" + std::to_string(server.port()) + "/d.json?key=query-secret";
            for (int i = 0; i < 2; ++i) (void)fn.call(args_of({{"src", url}, {"format", "json"}, {"bearer", "bearer-token"}, {"cache_secs", 60}}));
            utils::log::flush();
            fflush(stdout);
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            unlink(path);
            const std::string out = ss.str();
            bool leaked = false;
            for (const char* secret : {"pass-word", "query-secret", "bearer-token", "secret_body", "header-value"})
                if (out.find(secret) != std::string::npos) leaked = true;
            const bool logged = out.find("use cache for") != std::string::npos &&
                                out.find("data source (ds) http response") != std::string::npos;
            if (leaked || !logged) fprintf(stderr, "%s", out.c_str());
            _exit(leaked || !logged ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
