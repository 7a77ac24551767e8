// Rendering one post to content_html end to end (file read, Markdown, DOM passes), and
// post_detail around it. The post is the first file of about 4 KB in the folder named by
// SORVIK_BENCH_POSTS (a content post directory, for example one made by the shared corpus
// generator); without it a generated 4 KB post is used. Images are not published.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/src/log.hpp"
#include "sorvik-publish/src/tpl_extend/content_options.hpp"
#include "sorvik-publish/src/tpl_extend/post_functions.hpp"
#include "sorvik-publish/src/tpl_extend/posts.hpp"
#include "sorvik-publish/src/tpl_extend/site_settings.hpp"

namespace {

namespace fs = std::filesystem;

// A content post directory with one post; returns the post path inside it.
std::pair<fs::path, std::string> setup() {
    static const auto made = [] {
        utils::log::init("off");
        fs::path dir = fs::temp_directory_path() / ("sorvik-bench-html-" + std::to_string(::getpid())) / "content/post";
        fs::create_directories(dir);
        std::string text;
        if (const char* corpus = std::getenv("SORVIK_BENCH_POSTS")) {
            for (const auto& e : fs::directory_iterator(corpus)) {
                if (e.path().extension() != ".md" || e.file_size() < 3800 || e.file_size() > 4400) continue;
                std::ifstream in(e.path());
                text.assign(std::istreambuf_iterator<char>(in), {});
                break;
            }
        }
        if (text.empty()) {
            text = "---\ntitle: A post\ndate: 2024-03-09\ntags: [a, b]\n---\n\n";
            while (text.size() < 4000)
                text += "## Section\n\nSome *text* with a [link](other.md) and `code`, more words here.\n\n"
                        "- one\n- two\n\n```go\nfunc main() {}\n```\n\n";
        }
        std::ofstream(dir / "post.md") << text;
        config::ServeArgs args;
        args.work_dir = dir.parent_path().parent_path().string();
        args.dist_dir = (dir.parent_path().parent_path() / "dist").string();
        tpl_extend::set_base_url_prefix("");
        tpl_extend::SERVE_ARGS.store(args);
        (void)tpl_extend::load_posts(dir.string());
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("sorvik-bench-html-" + std::to_string(::getpid()))); });
        return std::pair{dir, std::string("/post.md")};
    }();
    return made;
}

void BM_RenderPost(benchmark::State& state) {
    auto [dir, path] = setup();
    auto posts = tpl_extend::POSTS.load();
    const tpl_extend::PostItem* post = posts ? posts->search_by_path(path) : nullptr;
    if (!post) {
        state.SkipWithError("no post");
        return;
    }
    auto options = std::make_shared<const tpl_extend::ContentOptions>();
    for (auto _ : state) {
        tpl_extend::PostItem copy = *post;
        auto r = copy.attach_content(options);
        if (!r) {
            state.SkipWithError(r.error().to_string().c_str());
            return;
        }
        benchmark::DoNotOptimize(copy.content_html);
    }
}
BENCHMARK(BM_RenderPost)->Unit(benchmark::kMicrosecond);

void BM_PostDetail(benchmark::State& state) {
    auto [dir, path] = setup();
    tpl_extend::FuncPostDetail detail;
    temra::Args args;
    args.set("path", path);
    args.set("__page_path", "/post.html");
    for (auto _ : state) {
        auto r = detail.call(args);
        if (!r) {
            state.SkipWithError(r.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PostDetail)->Unit(benchmark::kMicrosecond);

}  // namespace
