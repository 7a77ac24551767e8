// One exported page against a loopback stand-in for the inner server: redirects kept on
// the site, failed statuses recorded, non-HTML bytes kept, links resolved against the
// final URL.
#include <gtest/gtest.h>

#include <fstream>

#include "base/tests/support/loopback_http_server.hpp"
#include "sorvik-publish/src/export/download_page.hpp"
#include "sorvik-publish/tests/read_file.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

namespace fs = std::filesystem;
using export_::UrlQueue;

using test_files::slurp;

loopback::Reply redirect(std::string to) { return {.status = 302, .headers = {{"Location", std::move(to)}}}; }
loopback::Reply page(std::string body, std::string type = "text/html; charset=utf-8") {
    return {.headers = {{"Content-Type", std::move(type)}}, .body = std::move(body)};
}

class ExportPage : public TempWorkspace {
protected:
    loopback::Server server_{[](const loopback::SeenRequest& req) {
        const std::string& t = req.target;
        if (t == "/old.html") return redirect("/docs/new.html");
        if (t == "/docs/new.html") return page("<a href=\"next.html?x=1\">next</a>");
        if (t == "/away.html") return redirect("http://example.invalid/x.html");
        if (t.starts_with("/loop")) return redirect("/loop" + std::to_string(t.size()));
        if (t == "/style.css") return page("a{content:\"<b>&amp;\"}\xff", "text/css");
        if (t == "/short.css") return page("b{}", "text/css");
        if (t == "/latin1.html") return page("<p>caf\xe9</p>", "text/html; charset=iso-8859-1");
        return loopback::Reply{.status = 404, .body = "nope"};
    }};

    UrlQueue queue() {
        auto q = UrlQueue::create({"/index.html"}, server_.base(), "", {});
        EXPECT_TRUE(q);
        q->pop();
        return std::move(*q);
    }
    utils::Result<void> download(const std::string& path, UrlQueue& q) {
        config::ServeArgs args;
        args.dist_dir = "dist/";
        auto client = utils::http::Client::create(export_::page_client_options());
        return export_::download_page(server_.url(path), q, args, *client);
    }
};

TEST_F(ExportPage, RedirectFollowedOnTheSiteAndLinksResolvedAgainstItsEnd) {
    auto q = queue();
    ASSERT_TRUE(download("/old.html", q));
    EXPECT_EQ(slurp("dist/old.html"), "<a href=\"next.html\">next</a>") << "stored under the requested name";
    EXPECT_EQ(q.pop(), server_.url("/docs/next.html?x=1"));
    EXPECT_EQ(q.downloaded_count(), 1u);
}

TEST_F(ExportPage, RedirectLeavingTheSiteIsNotFollowed) {
    auto q = queue();
    ASSERT_TRUE(download("/away.html", q));
    ASSERT_EQ(q.failed.size(), 1u);
    EXPECT_EQ(q.failed[0], (std::pair<std::uint16_t, std::string>{302, server_.url("/away.html")}));
    EXPECT_FALSE(fs::exists("dist/away.html"));
    for (const auto& seen : server_.seen()) EXPECT_NE(seen.target, "/x.html");
}

TEST_F(ExportPage, EndlessRedirectsFailThePage) {
    auto q = queue();
    auto r = download("/loop", q);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "too many redirects: " + server_.url("/loop"));
    EXPECT_EQ(server_.requests(), 11);
}

TEST_F(ExportPage, FailedStatusIsRecordedAndNothingWritten) {
    auto q = queue();
    ASSERT_TRUE(download("/missing.html", q));
    EXPECT_EQ(q.failed.size(), 1u);
    EXPECT_EQ(q.downloaded_count(), 0u);
    EXPECT_FALSE(fs::exists("dist"));
}

TEST_F(ExportPage, BodiesKeptOrDecodedByTheirType) {
    auto q = queue();
    ASSERT_TRUE(download("/style.css", q));
    EXPECT_EQ(slurp("dist/style.css"), "a{content:\"<b>&amp;\"}\xff");
    ASSERT_TRUE(download("/latin1.html", q));
    EXPECT_EQ(slurp("dist/latin1.html"), "<p>caf\xc3\xa9</p>") << "HTML is written as UTF-8";
}

TEST_F(ExportPage, PageWrittenAgainHoldsOnlyItsNewBytes) {
    // Two posts on one URL write one file twice; the longer first version must not leave a tail.
    fs::create_directories("dist");
    {
        std::ofstream("dist/short.css") << "a much longer earlier version of the file";
    }
    auto q = queue();
    ASSERT_TRUE(download("/short.css", q));
    EXPECT_EQ(slurp("dist/short.css"), "b{}");
}

}  // namespace
