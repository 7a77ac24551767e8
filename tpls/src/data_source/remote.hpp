#pragma once
// The remote half of `ds`: the cache lookup, one request on a client of its own
// (http and https only, at most 10 redirects, 10 s to connect, 30 s in all, bodies up to
// 32 MiB) and the cache store. Log lines show addresses without credentials or query
// and neither bodies nor header values.
#include <chrono>
#include <cstdint>
#include <string>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/errors.hpp"
#include "tpls/src/data_source/args.hpp"

namespace tpls {

// The limits of every remote fetch. Changed only before any call runs (tests shorten
// them to see a stall end quickly).
struct RemoteLimits {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
    std::uint64_t max_body_bytes = 32ull * 1024 * 1024;
};
RemoteLimits& remote_limits();

// The body text of `args.src`, from the cache when a fresh entry exists. Fails with
// "connect data source url failed" (no response) or "read data source url failed".
temra::Result<std::string> fetch_remote_text(const DataSourceArgs& args, const temra::Args& call_args,
                                             std::int64_t now);

}  // namespace tpls
