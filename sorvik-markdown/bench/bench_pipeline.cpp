// Throughput of the Markdown pipeline on a directory of posts (bodies only).
//
//   bench_pipeline <corpus dir>   (or SORVIK_BENCH_CORPUS=<dir>)
// The directory is the output of the shared corpus generator: <dir>/posts/*.md, or any
// directory of .md files. Each benchmark reports bytes of its input per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/src/html/dom.hpp"
#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/src/markdown.hpp"

namespace fs = std::filesystem;

namespace {

// Filled once by load() before the benchmarks run and only read by them, so file reading is not
// part of any measured time.
std::vector<std::string> g_bodies;
// HTML of each body at the same index. It is made up front so that the DOM benchmark's time
// excludes Markdown parsing.
std::vector<std::string> g_cmark_html;

// The text after a leading "---" front-matter block.
std::string body_of(std::string text) {
    if (!text.starts_with("---\n")) return text;
    // The search starts at 3, the newline that ends the opening fence, so an empty block
    // "---\n---\n" is recognised too: end is 3 and the body starts at 3 + 5 = 8.
    auto end = text.find("\n---\n", 3);
    // Without a closing fence the whole text counts as the body.
    return end == std::string::npos ? text : text.substr(end + 5);
}

void load(const fs::path& dir) {
    fs::path posts = fs::is_directory(dir / "posts") ? dir / "posts" : dir;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(posts))
        if (e.path().extension() == ".md") files.push_back(e.path());
    // directory_iterator gives entries in an unspecified order; sorting makes the sequence of
    // bodies the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        g_bodies.push_back(body_of(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    for (const auto& b : g_bodies) g_cmark_html.push_back(sorvik_markdown::cmark::Document::parse(b).render_html());
}

std::size_t total(const std::vector<std::string>& v) {
    std::size_t n = 0;
    for (const auto& s : v) n += s.size();
    return n;
}

void BM_Pipeline(benchmark::State& state) {
    const auto options = sorvik_markdown::MdRenderOptions::defaults();
    // One iteration covers the whole corpus. DoNotOptimize keeps the compiler from discarding the
    // unused HTML.
    for (auto _ : state)
        for (const auto& b : g_bodies) benchmark::DoNotOptimize(sorvik_markdown::markdown_to_html(b, options));
    state.SetBytesProcessed(int64_t(state.iterations() * total(g_bodies)));
}

void BM_CmarkOnly(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& b : g_bodies)
            benchmark::DoNotOptimize(sorvik_markdown::cmark::Document::parse(b).render_html());
    state.SetBytesProcessed(int64_t(state.iterations() * total(g_bodies)));
}

void BM_DomParseSerialise(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& h : g_cmark_html) benchmark::DoNotOptimize(utils::html::Document::parse(h).html());
    // The base is the size of the HTML, not of the Markdown, so this rate does not measure the
    // same bytes as the other two.
    state.SetBytesProcessed(int64_t(state.iterations() * total(g_cmark_html)));
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before argv is read: it takes the benchmark flags it recognises out of argv and
    // lowers argc, which leaves the directory at argv[1].
    benchmark::Initialize(&argc, argv);
    const char* dir = argc > 1 ? argv[1] : std::getenv("SORVIK_BENCH_CORPUS");
    if (!dir) {
        std::cerr << "usage: bench_pipeline <corpus dir> (or SORVIK_BENCH_CORPUS)\n";
        return 2;
    }
    load(dir);
    // Checked before registration, since without bodies the loops would have nothing to measure.
    if (g_bodies.empty()) {
        std::cerr << "no .md files in " << dir << "\n";
        return 2;
    }
    benchmark::RegisterBenchmark("pipeline", BM_Pipeline)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cmark_only", BM_CmarkOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dom_parse_serialise", BM_DomParseSerialise)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
