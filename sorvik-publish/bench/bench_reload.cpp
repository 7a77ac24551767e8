// How long a change takes to be served by `sorvik-publish serve`: from the write of a
// file to the first request that sees it (the 2 s debounce window plus the load). Runs
// the program on a scratch workspace; each iteration waits out the 4 s busy period
// before the next edit, so every edit meets an idle group. The post case uses 10 000
// generated posts, or a copy of the content post directory named by SORVIK_BENCH_POSTS.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "sorvik-publish/tests/e2e_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class Workspace {
public:
    explicit Workspace(int posts) {
        char tmpl[] = "/tmp/sorvik_bench_reload_XXXXXX";
        root = mkdtemp(tmpl);
        write(root / "theme/b/sorvik-theme.yaml", "name: b\nrepository: https://example.invalid/b\n");
        write(root / "theme/b/templates/page.html", "page v0\n");
        write(root / "theme/b/templates/post.html", "{% set p = post_meta(path=\"/bench/edited.md\") %}{{ p.title }}\n");
        write(root / "theme/b/templates/error/404.html", "{{ code }} {{ msg }}\n");
        if (const char* corpus = std::getenv("SORVIK_BENCH_POSTS"); corpus && posts > 0) {
            fs::create_directories(root / "content");
            fs::copy(corpus, root / "content/post", fs::copy_options::recursive);
        } else {
            for (int i = 0; i < posts; ++i)
                write(root / "content/post" / ("d" + std::to_string(i % 50)) / ("post-" + std::to_string(i) + ".md"),
                      "---\ntitle: Post " + std::to_string(i) + "\ndate: 2024-03-01 08:30\ntags: [a, b]\n---\n" +
                          std::string(3000, 'x') + "\n");
        }
        write(root / "content/post/bench/edited.md", "---\ntitle: edited v0\n---\nbody\n");
        port = test_http::free_port();
        program = std::make_unique<e2e::Program>(std::vector<std::string>{
            "serve", "--work-dir", root.string(), "--theme", "b", "--dist-dir", (root / "dist").string(), "--listen",
            "127.0.0.1:" + std::to_string(port)});
        ready = program->wait_ping(port);
    }
    ~Workspace() {
        program.reset();
        fs::remove_all(root);
    }

    // Seconds from the write to the first answer that holds `marker`; -1 after 30 s.
    double served(const fs::path& file, const std::string& text, const std::string& target, const std::string& marker) {
        write(file, text);
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 30s) {
            try {
                if (test_http::fetch(port, boost::beast::http::verb::get, target).body.find(marker) != std::string::npos)
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    fs::path root;
    unsigned short port = 0;
    std::unique_ptr<e2e::Program> program;
    bool ready = false;
};

void run(benchmark::State& state, int posts, bool edit_post) {
    Workspace ws(posts);
    if (!ws.ready) return state.SkipWithError("the server did not start");
    std::this_thread::sleep_for(500ms);
    int version = 0;
    for (auto _ : state) {
        const std::string v = "v" + std::to_string(++version);
        double seconds = edit_post ? ws.served(ws.root / "content/post/bench/edited.md",
                                               "---\ntitle: edited " + v + "\n---\nbody\n", "/post.html", "edited " + v)
                                   : ws.served(ws.root / "theme/b/templates/page.html", "page " + v + "\n", "/page.html",
                                               "page " + v);
        if (seconds < 0) return state.SkipWithError("the change was not served within 30 s");
        state.SetIterationTime(seconds);
        std::this_thread::sleep_for(4500ms);  // past the busy period of the load
    }
}

void BM_TemplateEditServedIdle(benchmark::State& state) { run(state, 0, false); }
void BM_PostEditServed10000Posts(benchmark::State& state) { run(state, 10000, true); }

BENCHMARK(BM_TemplateEditServedIdle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostEditServed10000Posts)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
