// `serve --export` as a real process over the fixture site tests/fixtures/export: the
// written tree, rewritten links and anchors, a binary asset kept byte for byte, the
// failed list and summary, the exit code, the JSON clean-up and a redirecting prefix.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "sorvik-publish/tests/e2e_program.hpp"
#include "sorvik-publish/tests/read_file.hpp"
#include "sorvik-publish/tests/temp_workspace.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(SORVIK_TEST_DATA) / "fixtures" / "export";

using test_files::slurp;

struct Outcome {
    int code = -1;
    std::string out;  // colour sequences removed

    // Messages of the lines at `level` with `target`, in order.
    std::vector<std::string> messages(const std::string& level, const std::string& target) const {
        std::vector<std::string> found;
        std::istringstream in(out);
        std::string mark = " " + level + " " + target + ": ";
        for (std::string line; std::getline(in, line);)
            if (auto at = line.find(mark); at != std::string::npos) found.push_back(line.substr(at + mark.size()));
        return found;
    }
};

class Export : public TempWorkspace {
protected:
    void SetUp() override {
        TempWorkspace::SetUp();
        fs::copy(kFixture, dir_, fs::copy_options::recursive);
        touch("dist/old.json", "{}");
        touch("dist/sub/keep.json", "{}");
    }
    Outcome run(std::vector<std::string> extra) {
        std::vector<std::string> args{"serve", "-e", "--theme", "site"};
        args.insert(args.end(), extra.begin(), extra.end());
        e2e::Program program(args, {}, dir_);
        Outcome r;
        r.code = program.wait_exit(std::chrono::seconds(60));
        r.out = std::regex_replace(program.output(), std::regex("\x1b\\[[0-9;]*m"), "");
        return r;
    }
};

TEST_F(Export, WritesTheSiteWithItsLinksRewritten) {
    auto r = run({});
    EXPECT_EQ(r.code, 1) << r.out;  // one page answered 404
    EXPECT_TRUE(r.messages("ERROR", "sorvik_publish").empty()) << r.out;

    EXPECT_EQ(slurp("dist/index.html"),
              "<!DOCTYPE html>\n<html><head><title>Home</title></head><body>\n<h1>Home</h1>\n"
              "<a href=\"a.html#sec\">A</a>\n"
              "<a href=\"/a.html#di-yi-jie\">Chinese anchor</a>\n"
              "<a href=\"docs/b.html\">B</a>\n"
              "<a href=\"missing.html\">Missing</a>\n"
              "<a href=\"assets/logo.png\">Logo</a>\n"
              "<a href=\"https://example.com/x?q=1\">Elsewhere</a>\n"
              "<a href=\"c.html\">C</a>\n"
              "</body></html>\n");
    EXPECT_EQ(slurp("dist/a.html"), slurp("theme/site/templates/a.html")) << "nothing to rewrite: kept as rendered";
    EXPECT_EQ(slurp("dist/docs/b.html"), slurp("theme/site/templates/docs/b.html"));
    EXPECT_EQ(slurp("dist/assets/logo.png"), slurp("theme/site/assets/logo.png")) << "binary bytes are not re-serialised";
    EXPECT_FALSE(fs::exists("dist/c.html")) << "not followed";
    EXPECT_FALSE(fs::exists("dist/missing.html"));

    EXPECT_FALSE(fs::exists("dist/old.json"));
    EXPECT_TRUE(fs::exists("dist/sub/keep.json"));

    auto errors = r.messages("ERROR", "sorvik_publish::export");
    ASSERT_EQ(errors.size(), 4u) << r.out;
    EXPECT_TRUE(std::regex_match(errors[0], std::regex(R"(request failed, http status code: 404, url: http://127\.0\.0\.1:\d+/missing\.html, contents: )")))
        << errors[0];
    EXPECT_EQ(errors[1], "failed list:");
    EXPECT_EQ(errors[2], "err404 /missing.html");
    EXPECT_EQ(errors[3], "err404\t1");
    auto infos = r.messages("INFO", "sorvik_publish::export");
    ASSERT_GE(infos.size(), 3u);
    EXPECT_TRUE(infos[0].starts_with("server inner strart, listen 127.0.0.1:")) << infos[0];
    EXPECT_EQ(infos[infos.size() - 2], "summary:");
    EXPECT_EQ(infos.back(), "success\t5");
}

TEST_F(Export, StopUrlsAndEveryPageFetchedEndsWithZero) {
    auto r = run({"--start-urls", "/docs/b.html", "--stop-urls", "/index.html", "--stop-urls", "/a.html"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.messages("ERROR", "sorvik_publish::export").empty()) << r.out;
    EXPECT_EQ(r.messages("INFO", "sorvik_publish::export").back(), "success\t1");
    EXPECT_TRUE(fs::exists("dist/docs/b.html"));
    EXPECT_FALSE(fs::exists("dist/index.html"));
}

// The bare prefix redirects to its index page; the name "docs" is a directory of pages
// and is never written as a file, whichever comes first.
TEST_F(Export, RedirectingBarePrefixDoesNotClash) {
    auto r = run({"--base-prefix", "docs", "--start-urls", "/docs", "--start-urls", "/docs/docs/b.html"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.messages("ERROR", "sorvik_publish").empty()) << r.out;
    EXPECT_TRUE(fs::is_directory("dist/docs"));
    EXPECT_NE(slurp("dist/docs/index.html").find("href=\"/docs/a.html#di-yi-jie\""), std::string::npos);
    EXPECT_TRUE(fs::exists("dist/docs/docs/b.html"));
    EXPECT_EQ(r.messages("ERROR", "sorvik_publish::export").at(2), "err404 /docs/missing.html");
}

// The bundled example workspace exports its own pages only (no page rendered twice under
// another name through a relative link), and every site link of the written pages leads
// to a written file, also below a base prefix.
class ExportExample : public TempWorkspace {};

TEST_F(ExportExample, EveryLinkOfTheExportedSiteLeadsToAFile) {
    fs::copy((fs::path(SORVIK_TEST_DATA) / "../../examples/blog").lexically_normal(), dir_,
             fs::copy_options::recursive);
    fs::remove_all("dist");
    for (std::string prefix : {"", "blog"}) {
        SCOPED_TRACE("base prefix '" + prefix + "'");
        fs::remove_all("out");
        e2e::Program program({"serve", "-e", "--dist-dir", "out", "--base-prefix", prefix}, {}, dir_);
        ASSERT_EQ(program.wait_exit(std::chrono::seconds(60)), 0) << program.output();
        const fs::path site = prefix.empty() ? fs::path("out") : fs::path("out") / prefix;

        std::set<std::string> pages;
        for (const auto& entry : fs::recursive_directory_iterator(site))
            if (entry.path().extension() == ".html") pages.insert(entry.path().lexically_relative(site).string());
        EXPECT_EQ(pages, (std::set<std::string>{"about.html", "hello.html", "index.html", "tags.html", "post/guide.html",
                                                "post/hello.html", "post/install.html", "post/ni-hao-shi-jie.html"}));

        const std::regex link(R"re((?:href|src)="([^"#?]*)[^"]*")re");
        for (const auto& page : pages) {
            std::string html = slurp(site / page);
            for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
                std::string target = (*it)[1];
                if (target.empty() || target.starts_with("http")) continue;
                fs::path file = target.starts_with("/") ? fs::path("out") / target.substr(1)
                                                        : (site / page).parent_path() / target;
                if (target.ends_with("/")) file /= "index.html";
                EXPECT_TRUE(fs::is_regular_file(file)) << page << " links to " << target;
            }
        }
    }
}

TEST_F(Export, EntryOutsideThePrefixEndsTheExport) {
    auto r = run({"--base-prefix", "docs", "--start-urls", "/index.html"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.messages("ERROR", "sorvik_publish"), std::vector<std::string>{"invalid entrypoint index.html, docs"});
    // The inner server's start is the only thing said: no report. (It starts again on
    // another port when a process beside this test holds the first one.)
    auto infos = r.messages("INFO", "sorvik_publish::export");
    ASSERT_FALSE(infos.empty()) << r.out;
    for (const auto& info : infos) EXPECT_TRUE(info.starts_with("server inner strart, listen ")) << "no report: " << info;
    EXPECT_TRUE(fs::exists("dist/old.json")) << "no clean-up";
}

}  // namespace
