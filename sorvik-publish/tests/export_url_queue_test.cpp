// The export's work list: entry URLs, the follow and no-follow rules, and the counts.
#include <gtest/gtest.h>

#include "sorvik-publish/src/export/url_queue.hpp"

namespace {

using export_::UrlQueue;

const std::string kOrigin = "http://127.0.0.1:1025";

UrlQueue make(std::vector<std::string> start, std::string prefix = "", std::vector<std::string> stop = {}) {
    auto q = UrlQueue::create(start, kOrigin, prefix, std::move(stop));
    EXPECT_TRUE(q) << q.error().to_string();
    return std::move(*q);
}

std::vector<std::string> drain(UrlQueue& q) {
    std::vector<std::string> out;
    while (auto u = q.pop()) out.push_back(*u);
    return out;
}

TEST(ExportUrlQueue, EntryUrls) {
    auto q = make({"/index.html"});
    EXPECT_EQ(drain(q), std::vector<std::string>{kOrigin + "/index.html"});

    auto same = make({"/a.html", "a.html", "//a.html"});
    EXPECT_EQ(drain(same), std::vector<std::string>{kOrigin + "/a.html"});

    auto docs = make({"/docs/index.html"}, "/docs/");
    EXPECT_EQ(drain(docs), std::vector<std::string>{kOrigin + "/docs/index.html"});
}

TEST(ExportUrlQueue, RefusedEntryUrls) {
    struct Case {
        std::vector<std::string> start;
        std::string prefix, error;
    } cases[] = {
        {{}, "", "no entrypoints"},
        {{"http://127.0.0.1:1025/index.html"}, "", "not support absolute url entrypoint"},
        {{"/index.html", "https://x/"}, "", "not support absolute url entrypoint"},
        {{"/docs"}, "/docs/", "invalid entrypoint docs, docs/"},
        {{"/index.html"}, "docs", "invalid entrypoint index.html, docs"},
    };
    for (const auto& c : cases) {
        auto q = UrlQueue::create(c.start, kOrigin, c.prefix, {});
        ASSERT_FALSE(q) << c.error;
        EXPECT_EQ(q.error().to_string(), c.error);
    }
}

TEST(ExportUrlQueue, WhichLinksAreFollowed) {
    struct Case {
        std::string prefix;
        std::vector<std::string> stop;
        std::string url;
        bool followed;
    } cases[] = {
        {"", {}, kOrigin + "/b.html", true},
        {"", {}, kOrigin + "/b.html?x=1", true},
        {"doc", {}, kOrigin + "/docs/a.html", true},
        {"docs/", {}, kOrigin + "/docs", false},
        {"docs", {}, kOrigin + "/blog/a.html", false},
        {"", {"/drafts"}, kOrigin + "/drafts/a.html", false},
        {"", {"/drafts"}, kOrigin + "/drafts.html", false},
        {"", {"drafts"}, kOrigin + "/drafts/a.html", true},
        {"", {}, "http://127.0.0.1:8080/b.html", false},
        {"", {}, "https://127.0.0.1:1025/b.html", false},
        {"", {}, "http://localhost:1025/b.html", false},
        // Text that begins with the origin but names another host or port.
        {"", {}, "http://127.0.0.1:1025@elsewhere.example/x", false},
        {"", {}, "http://127.0.0.1:10250/a", false},
        {"", {}, "http://user:pw@127.0.0.1:1025/a", false},
        {"", {}, "mailto:someone@example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto q = make({"/" + c.prefix}, c.prefix, c.stop);
        drain(q);
        EXPECT_EQ(q.is_follow(c.url), c.followed);
        EXPECT_EQ(q.try_push(c.url), c.followed);
        EXPECT_EQ(drain(q).size(), c.followed ? 1u : 0u);
    }
}

TEST(ExportUrlQueue, EachUrlIsQueuedOnce) {
    auto q = make({"/index.html"});
    EXPECT_TRUE(q.try_push(kOrigin + "/index.html"));
    EXPECT_TRUE(q.try_push(kOrigin + "/b.html"));
    EXPECT_TRUE(q.try_push(kOrigin + "/b.html"));
    EXPECT_TRUE(q.try_push(kOrigin + "/c.html"));
    EXPECT_EQ(drain(q), (std::vector<std::string>{kOrigin + "/index.html", kOrigin + "/b.html", kOrigin + "/c.html"}));
    EXPECT_TRUE(q.try_push(kOrigin + "/b.html"));
    EXPECT_FALSE(q.pop());
}

TEST(ExportUrlQueue, NoFollowMarkers) {
    struct Case {
        std::string url;
        bool ignored;
    } cases[] = {
        {kOrigin + "/list.html?page=...", true},
        {kOrigin + "/a.html?x=1&__not_follow", true},
        {kOrigin + "/a.html?__not_follow=1", true},
        {kOrigin + "/a.html", false},
        {kOrigin + "/a.html?x=1", false},
        {kOrigin + "/a.html?x=1?__not_follow", false},
    };
    auto q = make({"/index.html"});
    for (const auto& c : cases) {
        EXPECT_EQ(UrlQueue::is_ignore(c.url), c.ignored) << c.url;
        EXPECT_EQ(q.try_push(c.url), !c.ignored) << c.url;
    }
}

TEST(ExportUrlQueue, CountsAndFailures) {
    auto q = make({"/index.html"});
    EXPECT_FALSE(q.has_failed());
    q.mark_downloaded(kOrigin + "/index.html");
    q.mark_downloaded(kOrigin + "/index.html");
    EXPECT_EQ(q.downloaded_count(), 1u);
    q.failed.emplace_back(404, kOrigin + "/x.html");
    EXPECT_TRUE(q.has_failed());
}

TEST(ExportUrlQueue, AbsoluteUrlTest) {
    for (auto [text, absolute] : {std::pair{"https://a", true}, {"http://a", true}, {"HTTP://a", false},
                                  {"//a/b", false}, {"ftp://a", false}, {"mailto:a", false}, {"http:/a", false}})
        EXPECT_EQ(export_::is_url(text), absolute) << text;
}

}  // namespace
