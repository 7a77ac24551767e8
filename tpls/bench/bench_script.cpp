// One `script` call with a small content: new runtime and context, the arguments passed
// in, evaluation and the result converted back.
#include <benchmark/benchmark.h>

#include "tpls/src/functions/script.hpp"

namespace {

void BM_ScriptSmallContent(benchmark::State& state) {
    tpls::FuncScript fn;
    temra::Args args;
    args.set("content", "({sum: args.a + args.b, list: [1, 2, 3].map(x => x * args.a)})");
    args.set("a", 2);
    args.set("b", 3);
    args.set("__page_path", "/index.html");
    for (auto _ : state) {
        auto out = fn.call(args);
        if (!out) state.SkipWithError("script failed");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ScriptSmallContent)->Unit(benchmark::kMicrosecond);

}  // namespace
