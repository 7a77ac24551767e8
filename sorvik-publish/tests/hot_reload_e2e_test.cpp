// `sorvik-publish serve` as a real process on a copy of tests/fixtures/reload, edited
// while it runs: every input's change is served after its reload, a change made while
// its group is busy is served after the busy period, a broken template keeps the old
// pages until it is fixed, a new subdirectory is watched, and concurrent clients see
// no failed request while the inputs reload. Each case waits for reloads of 2 s and
// more, so the suite runs as its own CTest tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "sorvik-publish/tests/e2e_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bh = boost::beast::http::verb;

const fs::path kFixture = fs::path(SORVIK_TEST_DATA) / "fixtures" / "reload";

class HotReloadE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sorvik_reload_XXXXXX";
        work_ = mkdtemp(tmpl);
        fs::copy(kFixture, work_, fs::copy_options::recursive);
        port_ = test_http::free_port();
        program_ = std::make_unique<e2e::Program>(std::vector<std::string>{
            "serve", "--work-dir", work_.string(), "--theme", "r", "--dist-dir", (work_ / "dist").string(), "--listen",
            "127.0.0.1:" + std::to_string(port_)});
        ASSERT_TRUE(program_->wait_ping(port_)) << program_->output();
    }
    void TearDown() override {
        program_.reset();
        fs::remove_all(work_);
    }

    fs::path tpl(const std::string& rel) const { return work_ / "theme/r/templates" / rel; }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    test_http::Reply get(const std::string& target) { return test_http::fetch(port_, bh::get, target); }

    // Polls until the page's body holds `part`; the seconds it took, or -1 after the limit.
    double served(const std::string& target, const std::string& part, std::chrono::seconds limit = 30s) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            try {
                if (get(target).body.find(part) != std::string::npos)
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    bool logged(const std::string& text, std::chrono::seconds limit = 30s) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            if (program_->output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    fs::path work_;
    unsigned short port_ = 0;
    std::unique_ptr<e2e::Program> program_;
};

TEST_F(HotReloadE2E, StartAnnouncesEveryWatchedPath) {
    auto out = program_->output();
    std::vector<std::string> order = {"watch " + (work_ / "theme/r/templates").string(),
                                      "watch " + (work_ / "sorvik.yaml").string(),
                                      "watch " + (work_ / "theme/r/sorvik-theme.yaml").string(),
                                      "watch " + (work_ / "theme/r/templates/_sorvik/_i18n").string(),
                                      "watch " + fs::canonical(work_ / "content/post").string(), "use assets dir: "};
    size_t at = 0;
    for (const auto& line : order) {
        auto found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found;
    }
    EXPECT_EQ(get("/page.html").body, "page v1 title=Site v1 note=theme v1 msg=hello v1\n");
    EXPECT_EQ(get("/posts.html").body, "post=Post v1 count=1\n");
}

TEST_F(HotReloadE2E, TemplatesSyntaxErrorAndNewSubdirectory) {
    write(tpl("page.html"), "page v2\n");
    EXPECT_GE(served("/page.html", "page v2"), 0) << program_->output();

    // A template that does not parse keeps the pages of the previous set.
    write(tpl("page.html"), "page v3 {{ \n");
    ASSERT_TRUE(logged("reload template failed: ")) << program_->output();
    auto kept = get("/page.html");
    EXPECT_EQ(kept.status, 200u);
    EXPECT_EQ(kept.body, "page v2\n");

    // Its fix comes during the busy period after the failed load and is served after it.
    write(tpl("page.html"), "page v4\n");
    EXPECT_GE(served("/page.html", "page v4"), 0) << program_->output();

    // A directory made after the start is watched with what is created inside it.
    fs::create_directories(tpl("sub/deep"));
    std::this_thread::sleep_for(200ms);
    write(tpl("sub/deep/new.html"), "new page\n");
    EXPECT_GE(served("/sub/deep/new.html", "new page"), 0) << program_->output();
}

TEST_F(HotReloadE2E, PostsEditedAddedRemovedAndBroken) {
    write(work_ / "content/post/hello.md", "---\ntitle: Post v2\n---\nbody\n");
    EXPECT_GE(served("/posts.html", "post=Post v2 count=1"), 0) << program_->output();

    // Made during the busy period, in a directory that is itself new.
    write(work_ / "content/post/notes/2024/second.md", "---\ntitle: Second\n---\nmore\n");
    EXPECT_GE(served("/posts.html", "post=Post v2 count=2"), 0) << program_->output();

    fs::remove(work_ / "content/post/notes/2024/second.md");
    EXPECT_GE(served("/posts.html", "post=Post v2 count=1"), 0) << program_->output();

    // A post whose front matter does not parse keeps the previous collection.
    write(work_ / "content/post/bad.md", "---\ntitle: [unclosed\n---\nbody\n");
    ASSERT_TRUE(logged("reload contents failed, ")) << program_->output();
    EXPECT_EQ(get("/posts.html").body, "post=Post v2 count=1\n");
    write(work_ / "content/post/bad.md", "---\ntitle: Fixed\n---\nbody\n");
    EXPECT_GE(served("/posts.html", "post=Post v2 count=2"), 0) << program_->output();
}

TEST_F(HotReloadE2E, SiteFileThemeFileLanguagePackAndBusyPeriod) {
    write(work_ / "sorvik.yaml", "cfg:\n  title: Site v2\n");
    write(work_ / "theme/r/sorvik-theme.yaml", "name: r\nrepository: https://example.invalid/r\ncfg:\n  note: theme v2\n");
    write(tpl("_sorvik/_i18n/default.md"), "# Msg\nhello v2\n");
    EXPECT_GE(served("/page.html", "page v1 title=Site v2 note=theme v2 msg=hello v2"), 0) << program_->output();

    // Made while the language group is busy after its load: served once that ends.
    write(tpl("_sorvik/_i18n/default.md"), "# Msg\nhello v3\n");
    EXPECT_GE(served("/page.html", "msg=hello v3"), 0) << program_->output();

    // Broken YAML keeps the previous configuration.
    write(work_ / "sorvik.yaml", "cfg: [unclosed\n");
    ASSERT_TRUE(logged("load site config failed: ")) << program_->output();
    EXPECT_EQ(get("/page.html").body, "page v1 title=Site v2 note=theme v2 msg=hello v3\n");
}

TEST_F(HotReloadE2E, ConcurrentClientsSeeNoFailedRequestAcrossReloads) {
    std::atomic<bool> stop{false};
    std::atomic<long> ok{0};
    std::atomic<long> bad{0};
    std::mutex mutex;
    std::string first_bad;
    const std::regex whole(R"(page v\d+ title=Site v\d+ note=theme v1 msg=hello v\d+\n)");
    std::vector<std::thread> clients;
    for (int i = 0; i < 64; ++i) {
        clients.emplace_back([&] {
            while (!stop) {
                std::string problem;
                try {
                    test_http::Client c(port_);
                    for (int n = 0; n < 20 && !stop; ++n) {
                        auto reply = c.request(bh::get, "/page.html");
                        if (reply.status == 200 && std::regex_match(reply.body, whole)) {
                            ++ok;
                        } else {
                            problem = std::to_string(reply.status) + " " + reply.body;
                            break;
                        }
                    }
                } catch (const std::exception& e) {
                    problem = e.what();
                }
                if (!problem.empty()) {
                    ++bad;
                    std::lock_guard lock(mutex);
                    if (first_bad.empty()) first_bad = problem;
                }
            }
        });
    }
    // Two groups reload twice each, one after the other.
    for (int v = 2; v <= 3; ++v) {
        const std::string n = std::to_string(v);
        write(tpl("page.html"), "page v" + n + " title={{ __cfg.title }} note={{ __cfg.note }} msg={{ t(\"Msg\") }}\n");
        write(work_ / "sorvik.yaml", "cfg:\n  title: Site v" + n + "\n");
        EXPECT_GE(served("/page.html", "page v" + n + " title=Site v" + n), 0) << program_->output();
        std::this_thread::sleep_for(4500ms);  // past the busy period, so the next edits reload at once
    }
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(bad.load(), 0) << first_bad;
    EXPECT_GT(ok.load(), 1000);
}

}  // namespace
