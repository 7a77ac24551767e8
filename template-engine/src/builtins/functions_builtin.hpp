#pragma once
// The built-in functions: range, now, oops, get_random and get_env. Each reads only
// its own named arguments and answers a JSON value or a `Msg` error.
#include <cstdint>

#include "template-engine/src/builtins/filter_utils.hpp"

namespace temra::builtins::functions {

// The most items `range` builds; a longer range is refused instead of exhausting
// memory.
inline constexpr std::uint64_t kRangeMaxItems = 10'000'000;

Result<Json> range(const Args& args);
Result<Json> now(const Args& args);
Result<Json> oops(const Args& args);
Result<Json> get_random(const Args& args);
Result<Json> get_env(const Args& args);

}  // namespace temra::builtins::functions
