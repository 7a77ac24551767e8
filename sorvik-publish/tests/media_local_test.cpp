// External media against a loopback server: fetched once, named by URL digest and type,
// the redirect and size caps, resources without a detectable type not fetched again.
#include <gtest/gtest.h>

#include <vips/vips.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "base/src/sha256.hpp"
#include "base/tests/support/loopback_http_server.hpp"
#include "sorvik-publish/tests/engine_call_test_support.hpp"
#include "sorvik-publish/src/tpl_extend/image_lib.hpp"
#include "sorvik-publish/src/tpl_extend/media_local.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace {

using engine_call::args_of;
using engine_call::chain;

namespace fs = std::filesystem;
using temra::Json;

// Calls FuncMediaLocal with URLs of a loopback server and checks the returned JSON, the files
// written and the number of requests the server saw. Each test gets its own temporary dist
// directory, handed over through the global SERVE_ARGS, which has to be set before call(). The
// server's handler picks its reply by path, and png_bytes() supplies an image of 8 x 4 pixels, so
// the expected width and height are known.
std::string png_bytes() {
    (void)tpl_extend::image::read_size("/nonexistent");  // starts the image library
    VipsImage* img = nullptr;
    vips_black(&img, 8, 4, nullptr);
    void* buf = nullptr;
    size_t len = 0;
    vips_image_write_to_buffer(img, ".png", &buf, &len, nullptr);
    // The encoded bytes are copied out first, because the buffer belongs to the caller and is
    // released with g_free() on the next line.
    std::string out(static_cast<const char*>(buf), len);
    g_free(buf);
    g_object_unref(img);
    return out;
}

class MediaLocalTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart, and the counter keeps apart the
        // tests within one process.
        root_ = fs::temp_directory_path() / ("sorvik-external-test-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter++));
        fs::create_directories(root_);
        config::ServeArgs args;
        args.dist_dir = root_.string();
        args.cdn_prefix = "/cdn/";
        tpl_extend::SERVE_ARGS.store(args);
    }
    void TearDown() override {
        tpl_extend::SERVE_ARGS.reset();
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the teardown.
        fs::remove_all(root_, ec);
    }
    temra::Result<Json> call(const Json& url) {
        temra::Args args;
        args.set("url", url);
        return f_.call(args);
    }
    std::string rel(const std::string& url) {
        std::string d = utils::sha256(url);
        for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The path takes one, two and then sixteen digits of the lower-case digest: one starting
        // with 3f9a gives "3/3f/3f9a...".
        return d.substr(0, 1) + "/" + d.substr(0, 2) + "/" + d.substr(0, 16);
    }

    // Must stay declared before server_: members are built in order and destroyed in reverse, and
    // the server's handler reads this one.
    const std::string png_ = png_bytes();
    loopback::Server server_{[this](const loopback::SeenRequest& req) {
        if (req.target == "/a.png") return loopback::Reply{.body = png_};
        if (req.target == "/notes.txt") return loopback::Reply{.body = "plain words"};
        if (req.target == "/missing") return loopback::Reply{.status = 404, .body = "<html>gone</html>"};
        // The redirects never end: "/loop" has 5 characters and leads to "/loop5", which has 6 and
        // leads to "/loop6", which leads to itself.
        if (req.target.starts_with("/loop"))
            return loopback::Reply{.status = 302, .headers = {{"Location", "/loop" + std::to_string(req.target.size())}}};
        // Announces 200 MiB (209715200 bytes) but sends three and closes, so the download cannot
        // complete.
        if (req.target == "/huge")
            return loopback::Reply{.raw = std::string("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\nabc"), .close = true};
        return loopback::Reply{.status = 404};
    }};
    tpl_extend::FuncMediaLocal f_;
    fs::path root_;
};

TEST_F(MediaLocalTest, ImageIsFetchedOnceAndMeasured) {
    std::string url = server_.url("/a.png");
    auto first = call(url);
    ASSERT_TRUE(first) << chain(first.error());
    EXPECT_EQ(*first, (Json{{"url", "/cdn/assets/external/" + rel(url) + ".png"}, {"width", 8}, {"height", 4}}));
    EXPECT_TRUE(fs::exists(root_ / "assets/external" / (rel(url) + ".png")));
    // Another spelling of the same URL shares the cached file.
    std::string spelled = url;
    // The dot segments resolve back to "/a.png". A cache name made from the unresolved text would
    // differ and cost a second request.
    spelled.replace(spelled.find("/a.png"), 6, "/x/../a.png");
    auto second = call(spelled);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(server_.requests(), 1);
}

TEST_F(MediaLocalTest, ResourcesWithoutTypeAreKeptAndNotFetchedAgain) {
    std::string url = server_.url("/notes.txt");
    // Without a detected type the name has no extension, and the result has no width or height.
    EXPECT_EQ(*call(url), (Json{{"url", "/cdn/assets/external/" + rel(url)}}));
    EXPECT_EQ(*call(url), (Json{{"url", "/cdn/assets/external/" + rel(url)}}));
    EXPECT_EQ(server_.requests(), 1);
    // An error page is the resource too.
    std::string missing = server_.url("/missing");
    EXPECT_EQ(*call(missing), (Json{{"url", "/cdn/assets/external/" + rel(missing)}}));
}

TEST_F(MediaLocalTest, Failures) {
    struct Case {
        Json url;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {5, "required url parameter"},
        {"not a url", "invalid media source url / "},
        {"ftp://example.org/a.png", "download external resource failed / "},
        {"file:///etc/passwd", "download external resource failed / "},
        {server_.url("/loop"), "download external resource failed / "},
        {server_.url("/huge"), "write external resource failed / "},
    };
    for (const auto& k : cases) {
        auto r = call(k.url);
        ASSERT_FALSE(r) << k.url.dump();
        EXPECT_TRUE(chain(r.error()).starts_with(k.prefix)) << chain(r.error());
    }
    // The redirect case may use 11 requests and "/huge" one more, which makes 12. The server
    // belongs to the fixture, so the count starts at zero in each test.
    EXPECT_LE(server_.requests(), 12);  // the redirect cap: 1 + 10
    // No file of a failed download stays behind.
    for (const auto& e : fs::recursive_directory_iterator(root_)) EXPECT_FALSE(e.is_regular_file()) << e.path();
    // With no serve settings there is no directory to store into, so even a good URL fails.
    tpl_extend::SERVE_ARGS.reset();
    EXPECT_EQ(chain(call(server_.url("/a.png")).error()), "get media dir error");
}

}  // namespace
