// Loading a post collection. The corpus directory is named by SORVIK_BENCH_POSTS (a
// content post directory, for example one made by the shared corpus generator); without
// it a small corpus of generated posts is written to a scratch directory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "sorvik-publish/src/tpl_extend/posts.hpp"

namespace {

namespace fs = std::filesystem;

std::string corpus_dir() {
    if (const char* dir = std::getenv("SORVIK_BENCH_POSTS")) return dir;
    // A static, so the files are written once per process however often the benchmarks ask for the
    // directory.
    static const std::string made = [] {
        fs::path dir = fs::temp_directory_path() / ("sorvik-bench-posts-" + std::to_string(::getpid()));
        // Spreads the posts over 20 folders of 50 each.
        for (int i = 0; i < 1000; ++i) {
            fs::path file = dir / ("d" + std::to_string(i % 20)) / ("post-" + std::to_string(i) + ".md");
            fs::create_directories(file.parent_path());
            // The day stays between 1 and 9 because a "0" is written before it: i = 8 gives 03-09
            // and i = 9 gives 03-01 again.
            std::ofstream(file) << "---\ntitle: Post number " << i << "\ndate: 2024-03-0" << (i % 9 + 1)
                                << " 08:30\ntags: [a, b" << i % 7 << "]\nweight: " << i % 3 << "\n---\n"
                                << std::string(3000, 'x') << "\n";
        }
        // atexit takes a plain function pointer, so the lambda cannot capture dir and builds the
        // same path again from the process id.
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("sorvik-bench-posts-" + std::to_string(::getpid()))); });
        return dir.string();
    }();
    return made;
}

void BM_LoadPosts(benchmark::State& state) {
    std::string dir = corpus_dir();
    size_t count = 0;
    for (auto _ : state) {
        auto posts = tpl_extend::Posts::create_from_dir(dir);
        if (!posts) {
            state.SkipWithError(posts.error().to_string().c_str());
            return;
        }
        count = posts->items().size();
        benchmark::DoNotOptimize(posts);
    }
    state.counters["posts"] = double(count);
}
// Wall time, so that waiting for the disk counts.
BENCHMARK(BM_LoadPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The collection is loaded once before the loop, so only the lookup is timed.
void BM_SearchByPath(benchmark::State& state) {
    auto posts = tpl_extend::Posts::create_from_dir(corpus_dir());
    if (!posts || posts->empty()) {
        state.SkipWithError("no posts");
        return;
    }
    // Looks for the last item, the far end for any search that walks the list in order.
    std::string last = posts->items().back().path;
    for (auto _ : state) benchmark::DoNotOptimize(posts->search_by_path(last));
}
BENCHMARK(BM_SearchByPath)->Unit(benchmark::kMicrosecond);

}  // namespace
