// The timed loop the render benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>

#include "template-engine/src/context.hpp"
#include "template-engine/src/temra.hpp"

namespace temra::bench {

// Renders `name` over `ctx` once per iteration and puts the last page's size in the
// "output_bytes" counter; a failed render ends the benchmark with its error.
inline void render_each_iteration(benchmark::State& state, const Temra& set, std::string_view name,
                                  const Context& ctx) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = set.render(name, ctx);
        if (!out) {
            state.SkipWithError(out.error().display().c_str());
            break;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}

}  // namespace temra::bench
