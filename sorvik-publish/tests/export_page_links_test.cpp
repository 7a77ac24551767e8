// The link pass and page files of the export, over parsed documents.
#include <gtest/gtest.h>

#include "sorvik-publish/src/export/download_page.hpp"
#include "sorvik-publish/src/export/page_links.hpp"

namespace {

using export_::UrlQueue;

const std::string kOrigin = "http://127.0.0.1:1025";

struct Pass {
    std::string html;
    std::vector<std::string> queued;
};

utils::Result<Pass> pass(const std::string& page, const std::string& body, std::string prefix = "",
                         std::vector<std::string> stop = {}) {
    auto q = UrlQueue::create({"/" + prefix}, kOrigin, prefix, std::move(stop));
    if (!q) return std::unexpected(q.error());
    q->pop();
    auto doc = utils::html::Document::parse(body);
    auto url = utils::url::parse(kOrigin + page);
    if (auto r = export_::rewrite_links(doc, *url, *q); !r) return std::unexpected(r.error());
    Pass p{doc.html(), {}};
    while (auto u = q->pop()) p.queued.push_back(u->substr(kOrigin.size()));
    return p;
}

TEST(ExportLinks, HrefsRewrittenAndQueued) {
    struct Case {
        const char* href;
        const char* rewritten;
        const char* queued;  // "" when nothing is queued
    } cases[] = {
        {"b.html?x=1#sec", "b.html#sec", "/docs/b.html?x=1"},
        {"b.html#sec", "b.html#sec", "/docs/b.html"},
        {"../c.html", "../c.html", "/c.html"},
        {"/docs/d.html#top", "/docs/d.html#top", "/docs/d.html"},
        {"c.html?__not_follow", "c.html", ""},
        {"b.html?__#Intro%20Part", "/docs/b.html#intro-part", ""},
        {"?__", "/docs/a.html", ""},
        {"x.html?__#%E7%AC%AC%E4%B8%80%E8%8A%82", "/docs/x.html#di-yi-jie", ""},
        {"x.html?__#!!!", "/docs/x.html#", ""},
        {"http://127.0.0.1:8080/x?__#Top", "http://127.0.0.1:8080/x?__#Top", ""},
        {"https://example.com/p?q=1", "https://example.com/p?q=1", ""},
        {"#top", "#top", ""},
        {"", "", "/docs/a.html"},
        {"e.html?a=1&amp;b=2", "e.html", "/docs/e.html?a=1&b=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        auto p = pass("/docs/a.html", std::string("<p><a class=x href=\"") + c.href + "\">t</a></p>");
        ASSERT_TRUE(p) << p.error().to_string();
        std::string expected_attr = std::string(c.rewritten) == c.href ? std::string("href=\"") + c.href + "\""
                                                                        : std::string("href=\"") + c.rewritten + "\"";
        EXPECT_NE(p->html.find(expected_attr), std::string::npos) << p->html;
        if (*c.queued) {
            EXPECT_EQ(p->queued, std::vector<std::string>{c.queued});
        } else {
            EXPECT_TRUE(p->queued.empty()) << p->queued[0];
        }
    }
}

TEST(ExportLinks, LinksOutsideStayAsWrittenAndTheRestIsUntouched) {
    std::string body =
        "<!doctype html><html><HEAD><title>T</title></HEAD><body>\n"
        "<a href='/blog/x.html?k=v'>outside prefix</a>\n"
        "<a href=\"/docs/drafts/y.html?k=v\">stopped</a>\n"
        "<a name=anchor>no href</a><A HREF=/docs/z.html?q#f>upper</A>\n"
        "</body></html>";
    auto p = pass("/docs/index.html", body, "docs", {"/docs/drafts"});
    ASSERT_TRUE(p);
    std::string expected = body;
    expected.replace(expected.find("HREF=/docs/z.html?q#f"), 21, "HREF=\"/docs/z.html#f\"");
    EXPECT_EQ(p->html, expected);
    EXPECT_EQ(p->queued, std::vector<std::string>{"/docs/z.html?q"});
}

TEST(ExportLinks, UnparsableHrefsFailThePage) {
    auto absolute = pass("/a.html", "<a href=\"http://[1\">x</a>");
    ASSERT_FALSE(absolute);
    EXPECT_EQ(absolute.error().message(), "parse url failed");
    auto relative = pass("/a.html", "<a href=\"//[zz/x\">x</a>");
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().message(), "make absolute url failed");
}

TEST(ExportPageFile, NamedByThePath) {
    struct Case {
        const char* url;
        const char* file;
    } cases[] = {
        {"/docs/", "dist/docs/index.html"},
        {"/", "dist/index.html"},
        {"/docs/a.html?x=1", "dist/docs/a.html"},
        {"/docs/%E4%B8%AD.html", "dist/docs/%E4%B8%AD.html"},
        {"/a/../../../etc/passwd", "dist/etc/passwd"},
        {"/a/%2e%2e/%2E%2E/x.html", "dist/x.html"},
        {"//x.html", "dist/x.html"},
        {"/a%2F..%2Fb", "dist/a%2F..%2Fb"},
    };
    for (const auto& c : cases) {
        auto url = utils::url::parse(kOrigin + c.url);
        ASSERT_TRUE(url) << c.url;
        auto file = export_::page_file("dist", *url);
        ASSERT_TRUE(file) << c.url;
        EXPECT_EQ(file->string(), c.file) << c.url;
    }
}

}  // namespace
