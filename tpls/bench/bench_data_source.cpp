// Cost of `ds`: a remote call served from the cache (hash of the arguments, snapshot,
// lookup, parse of a small body) beside a plain function call and the argument hash
// alone, and a local 1 MB JSON file read and converted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tpls/src/data_source/cache.hpp"
#include "tpls/src/data_source/json_hash.hpp"
#include "tpls/src/data_source/json_read.hpp"
#include "tpls/src/functions/asset_functions.hpp"
#include "tpls/src/functions/data_source.hpp"
#include "template-engine/src/value/value.hpp"

namespace {

namespace fs = std::filesystem;
using temra::Json;

// The arguments a page call carries: its own plus the render context's "__" entries.
temra::Args page_args(const std::string& src) {
    temra::Args args;
    args.set("src", src);
    args.set("cache_secs", 600);
    args.set("__page_path", "/blog/index.html");
    args.set("__lang", "en");
    args.set("__qs", Json{{"page", "1"}});
    args.set("__cfg", Json{{"title", "Site"}, {"menu", Json::array({"a", "b", "c"})}});
    return args;
}

std::shared_ptr<const tpls::SharedContext> context_at(const fs::path& root) {
    tpls::SharedContext context;
    context.root_dir = root.string();
    return std::make_shared<const tpls::SharedContext>(std::move(context));
}

void BM_PlainFunctionCall(benchmark::State& state) {
    tpls::FuncAssetsPrefix fn;
    temra::Args args = page_args("http://127.0.0.1:1/x.json");
    for (auto _ : state) benchmark::DoNotOptimize(fn.call(args));
}
BENCHMARK(BM_PlainFunctionCall);

void BM_ArgsHash(benchmark::State& state) {
    temra::Args args = page_args("http://127.0.0.1:1/x.json");
    for (auto _ : state) benchmark::DoNotOptimize(tpls::args_hash(args));
}
BENCHMARK(BM_ArgsHash);

void BM_CachedRemoteCall(benchmark::State& state) {
    temra::Args args = page_args("http://127.0.0.1:1/x.json");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    tpls::DATA_SOURCE_CACHE.store(tpls::DataSourceCacheMap{}.with(tpls::args_hash(args), now + 3600, R"({"n": 1})"));
    tpls::FuncDataSource fn(context_at(fs::temp_directory_path()));
    for (auto _ : state) {
        auto out = fn.call(args);
        if (!out) state.SkipWithError("cached call failed");
        benchmark::DoNotOptimize(out);
    }
    tpls::DATA_SOURCE_CACHE.reset();
}
BENCHMARK(BM_CachedRemoteCall);

// Writes about 1 MB of JSON records to "big.json" in the site's data source folder.
void write_big_json(const fs::path& root) {
    fs::create_directories(root / "_sorvik/_source");
    std::ofstream out(root / "_sorvik/_source/big.json");
    out << "[";
    for (int i = 0; out.tellp() < 1'000'000; ++i)
        out << (i ? "," : "") << R"({"id":)" << i << R"(,"title":"Item number )" << i
            << R"(","price":)" << i * 0.25 << R"(,"tags":["a","b"],"ok":true})";
    out << "]";
}

void BM_LocalJson1MB(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "sorvik-bench-ds";
    write_big_json(root);
    tpls::FuncDataSource fn(context_at(root));
    temra::Args args;
    args.set("src", "big.json");
    for (auto _ : state) {
        auto out = fn.call(args);
        if (!out) state.SkipWithError("local read failed");
        benchmark::DoNotOptimize(out);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LocalJson1MB)->Unit(benchmark::kMillisecond);

// The same read with every result kept until the end, so the time excludes releasing the
// previous call's value (glibc pays most of that lazily, at the next large allocation).
void BM_LocalJson1MBResultsKept(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "sorvik-bench-ds-kept";
    write_big_json(root);
    tpls::FuncDataSource fn(context_at(root));
    temra::Args args;
    args.set("src", "big.json");
    std::vector<temra::Json> kept;
    kept.reserve(64);
    for (auto _ : state) {
        auto out = fn.call(args);
        if (!out) state.SkipWithError("local read failed");
        kept.push_back(std::move(*out));
    }
    kept.clear();  // after the timed loop
    fs::remove_all(root);
}
BENCHMARK(BM_LocalJson1MBResultsKept)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

namespace {
std::string big_text() {
    std::string s = "[";
    for (int i = 0; s.size() < 1'000'000; ++i)
        s += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"title":"Item number )" +
             std::to_string(i) + R"(","price":)" + std::to_string(i * 0.25) + R"(,"tags":["a","b"],"ok":true})";
    return s + "]";
}
void BM_NlohmannParse1MB(benchmark::State& state) {
    std::string text = big_text();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_NlohmannParse1MB)->Unit(benchmark::kMillisecond);
void BM_ReadJsonText1MB(benchmark::State& state) {
    std::string text = big_text();
    for (auto _ : state) benchmark::DoNotOptimize(tpls::read_json_text(text));
}
BENCHMARK(BM_ReadJsonText1MB)->Unit(benchmark::kMillisecond);
void BM_TemraParse1MB(benchmark::State& state) {
    std::string text = big_text();
    for (auto _ : state) benchmark::DoNotOptimize(temra::value::parse_json(text));
}
BENCHMARK(BM_TemraParse1MB)->Unit(benchmark::kMillisecond);
}
