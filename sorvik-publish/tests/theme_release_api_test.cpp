// The release API request and what is read from its answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sorvik-publish/src/theme/release_api.hpp"

namespace {

// The variable is cleared first, so a value inherited from the shell cannot change the first
// check, and cleared again at the end so later tests in this process see the default. A variable
// set to an empty string counts as unset.
TEST(ThemeReleaseApi, HostFromTheVariableOrTheDefault) {
    unsetenv("SORVIK_THEME_API");
    EXPECT_EQ(theme::theme_api_host(), "https://api.github.com");
    setenv("SORVIK_THEME_API", "", 1);
    EXPECT_EQ(theme::theme_api_host(), "https://api.github.com");
    setenv("SORVIK_THEME_API", "http://127.0.0.1:4000", 1);
    EXPECT_EQ(theme::theme_api_host(), "http://127.0.0.1:4000");
    unsetenv("SORVIK_THEME_API");
}

// A name goes into the address as one path segment: letters, digits and "-", "_", ".", "~" stay as
// they are, other characters become the upper-case hex of their UTF-8 bytes, so 主 turns into
// %E4%B8%BB. The empty name, "." and "..", and names with a slash are refused, but "..x" passes
// because just the exact dot names are special.
TEST(ThemeReleaseApi, NameIsOneEncodedSegment) {
    struct Case {
        const char* theme;
        bool supported;
        const char* path;  // after "/repos/sorvik/theme-"
    } cases[] = {
        {"vamto", true, "vamto"},
        {"my-theme_2.0~x", true, "my-theme_2.0~x"},
        {"a b?c#d%e", true, "a%20b%3Fc%23d%25e"},
        {"主题", true, "%E4%B8%BB%E9%A2%98"},
        {"..x", true, "..x"},
        {"", false, ""},
        {".", false, ""},
        {"..", false, ""},
        {"a/b", false, ""},
        {"/", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(theme::theme_name_supported(c.theme), c.supported);
        if (c.supported)
            EXPECT_EQ(theme::release_request_address("https://api.example", c.theme),
                      std::string("https://api.example/repos/sorvik/theme-") + c.path + "/releases/latest");
    }
}

TEST(ThemeReleaseApi, DownloadAddressOfTheFirstAsset) {
    auto ok = theme::download_address(
        R"({"tag_name":"v1","assets":[{"browser_download_url":"https://x/a.zip"},{"browser_download_url":"https://x/b.zip"}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "https://x/a.zip");

    // These bodies are valid JSON without a string at assets[0].browser_download_url. They share
    // one error that carries the whole body, and an object with the key "0" does not pass for an
    // array.
    for (std::string body : {R"({"assets":[]})", R"({"tag_name":"v1"})", R"({"assets":[{"browser_download_url":7}]})",
                             R"({"assets":{"0":{"browser_download_url":"https://x/a.zip"}}})",
                             R"({"assets":"https://x/a.zip"})", R"("https://x/a.zip")", "[]", "null"}) {
        auto r = theme::download_address(body);
        ASSERT_FALSE(r) << body;
        EXPECT_EQ(r.error().to_string(), "not found theme assets: " + body);
    }
    // Text that is not complete JSON gets a different error. Its chain must have two entries, so
    // something more than the outer message is kept.
    for (std::string body : {"", "<html>rate limited</html>", R"({"assets":[)"}) {
        auto r = theme::download_address(body);
        ASSERT_FALSE(r) << body;
        EXPECT_EQ(r.error().message(), "deserialize theme api response failed: " + body);
        EXPECT_EQ(r.error().chain().size(), 2u);
    }
}

TEST(ThemeReleaseApi, ArchiveFileNameFromTheAddress) {
    struct Case {
        const char* address;
        const char* result;  // the file name, or the whole error text
        bool ok;
    } cases[] = {
        {"https://github.com/sorvik/theme-vamto/releases/download/v1/vamto.tar.gz", "vamto.tar.gz", true},
        {"https://x.example/a/theme.TGZ?token=1#frag", "theme.TGZ", true},
        {"http://127.0.0.1:9000/t.zip", "t.zip", true},
        {"http://localhost/t.zip", "t.zip", true},
        {"HTTPS://x.example/a/%2e%2e", "%2e%2e", true},
        {"https://x.example/a/../b.zip", "b.zip", true},
        {"https://x.example/", "match file name failed: https://x.example/", false},
        {"https://x.example", "match file name failed: https://x.example", false},
        {"https://x.example/dir/", "match file name failed: https://x.example/dir/", false},
        {"http://example.com/t.zip", "theme package address is not https: http://example.com/t.zip", false},
        {"http://127.0.0.1.evil.example/t.zip",
         "theme package address is not https: http://127.0.0.1.evil.example/t.zip", false},
        {"ftp://x.example/t.zip", "theme package address is not https: ftp://x.example/t.zip", false},
        {"file:///etc/t.tar", "theme package address is not https: file:///etc/t.tar", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto r = theme::archive_file_name(c.address);
        ASSERT_EQ(bool(r), c.ok) << (r ? *r : r.error().to_string());
        EXPECT_EQ(r ? *r : r.error().to_string(), c.result);
    }
    // None of these parses as an absolute address with a host: two have no scheme, one has nothing
    // after the slashes, and one leaves the bracket of an IPv6 host open.
    for (const char* bad : {"vamto.zip", "/a/vamto.zip", "https://", "http://[zz/t.zip"}) {
        auto r = theme::archive_file_name(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().message(), std::string("parse theme package filed: ") + bad);
    }
}

}  // namespace
