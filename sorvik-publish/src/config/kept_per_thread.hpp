#pragma once
// A value worked out from the configurations and kept by each thread until the
// configurations it came from are replaced, for lookups asked on every page render.
#include <optional>
#include <utility>

#include "sorvik-publish/src/config/slots.hpp"

namespace config {

// `make(now)`'s value as kept by this thread for `now`'s configurations; each call
// site (each `make` type) keeps its own. The kept value holds on to the configurations
// it came from, so a replaced one is never taken for its successor.
template <class Make>
const auto& kept_per_thread(const ConfigSnapshot& now, Make make) {
    using Value = decltype(make(now));
    struct Kept {
        ConfigSnapshot from;
        Value value;
    };
    thread_local std::optional<Kept> kept;
    if (!kept || kept->from.site != now.site || kept->from.theme != now.theme) kept = Kept{now, make(now)};
    return kept->value;
}

}  // namespace config
