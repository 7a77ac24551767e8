/*
 * Answers template calls that build number ranges, read the clock, raise errors, draw random
 * integers and read environment variables. Numeric and boolean arguments pass through opt_arg,
 * which keeps three outcomes apart: an absent argument becomes an empty optional, a convertible
 * one its value, and any other an error worded by received. The calling function then fills in its
 * default or refuses the absence. The only state kept between calls is one random generator per
 * thread, used by get_random.
 */
#include "template-engine/src/builtins/functions_builtin.hpp"

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "template-engine/src/date/now.hpp"
#include "template-engine/src/utils.hpp"

namespace temra::builtins::functions {
namespace {

// "Function `range` received start=-1 but `start` can only be a number"
Error received(std::string_view function, std::string_view arg, const Json& got, std::string_view word,
               std::string_view kind) {
    // `arg` is the name the template wrote and `word` the one used in the second half of the
    // sentence. They can differ: range passes `step_by` and `step`.
    return Error::msg(fmt::format("Function `{}` received {}={} but `{}` can only be {}", function, arg,
                                  value::to_json(got), word, kind));
}

// An optional argument through a strict conversion; the refusal names `word`.
template <class Convert>
auto opt_arg(const Args& args, std::string_view function, std::string_view arg, std::string_view word,
             std::string_view kind, Convert convert)
    -> Result<decltype(convert(std::declval<const Json&>()))> {
    const Json* given = find_arg(args, arg);
    // `given` is null here, but decltype does not evaluate its operand, so nothing is
    // dereferenced. The braces build the empty optional that callers read as "not given".
    if (!given) return decltype(convert(*given)){};
    auto converted = convert(*given);
    if (!converted) return std::unexpected(received(function, arg, *given, word, kind));
    return converted;
}

// The engine is seeded on a thread's first draw and then keeps its state across calls. Since each
// thread has its own, drawing needs no lock; the returned reference belongs to the calling thread
// and must not be handed to another.
std::mt19937_64& thread_generator() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return generator;
}

}  // namespace

// The range is half-open: `start` is included and `end` is not. Only `end` is required; `start`
// falls back to 0 and `step_by` to 1.
Result<Json> range(const Args& args) {
    auto as_usize = [](const Json& v) { return value::as_u64(v); };
    auto start = opt_arg(args, "range", "start", "start", "a number", as_usize);
    if (!start) return std::unexpected(std::move(start.error()));
    auto step_by = opt_arg(args, "range", "step_by", "step", "a number", as_usize);
    if (!step_by) return std::unexpected(std::move(step_by.error()));
    auto end = opt_arg(args, "range", "end", "end", "a number", as_usize);
    if (!end) return std::unexpected(std::move(end.error()));
    if (!*end) return std::unexpected(Error::msg("Function `range` was called without a `end` argument"));

    const std::uint64_t from = start->value_or(0), step = step_by->value_or(1), to = **end;
    if (from > to)
        return std::unexpected(
            Error::msg("Function `range` was called with a `start` argument greater than the `end` one"));
    // Tested before the zero step, so start=5, end=5, step_by=0 gives an empty array and not an
    // error. Past this point `from` is below `to`, which the subtraction in the count relies on.
    if (from == to) return Json::array();
    if (step == 0)
        return std::unexpected(Error::msg(
            "Function `range` was called with a `step_by` argument of 0 and a `start` below the `end`"));
    // Every value lies below `to`, so the count needs no overflow guard.
    const std::uint64_t count = (to - from - 1) / step + 1;
    // With start=0, end=10 and step_by=3 the count is (10 - 0 - 1) / 3 + 1 = 4, for the items 0,
    // 3, 6 and 9. The limit is checked before the reserve, so a refused range allocates no item
    // storage.
    if (count > kRangeMaxItems)
        return std::unexpected(Error::msg(
            fmt::format("Function `range` would produce {} items, more than the limit of {}", count, kRangeMaxItems)));
    Json::array_t items;
    items.reserve(count);
    // The loop runs on the count, not on `v < to`: the addition after the last item may wrap
    // around for an `end` near the 64-bit maximum, and by then `v` is no longer read.
    for (std::uint64_t i = 0, v = from; i < count; ++i, v += step) items.push_back(value::make_integer(v));
    return Json(std::move(items));
}

// Both flags are converted before either is used, so a malformed `utc` is refused even when
// `timestamp` is true and `utc` has no effect on the answer.
Result<Json> now(const Args& args) {
    auto as_bool = [](const Json& v) { return value::as_bool(v); };
    auto utc = opt_arg(args, "now", "utc", "utc", "a boolean", as_bool);
    if (!utc) return std::unexpected(std::move(utc.error()));
    auto timestamp = opt_arg(args, "now", "timestamp", "timestamp", "a boolean", as_bool);
    if (!timestamp) return std::unexpected(std::move(timestamp.error()));
    if (timestamp->value_or(false)) return value::make_integer(date::now_timestamp());
    return Json(date::now_text(utc->value_or(false)));
}

// There is no successful result: a valid `message` becomes the error text itself, unchanged.
Result<Json> oops(const Args& args) {
    const Json* message = find_arg(args, "message");
    if (!message) return std::unexpected(Error::msg("Function `throw` was called without a `message` argument"));
    const std::string* text = value::as_string(*message);
    if (!text) return std::unexpected(received("throw", "message", *message, "message", "a string"));
    return std::unexpected(Error::msg(*text));
}

Result<Json> get_random(const Args& args) {
    auto as_i64 = [](const Json& v) { return value::as_i64(v); };
    auto start = opt_arg(args, "get_random", "start", "start", "a number", as_i64);
    if (!start) return std::unexpected(std::move(start.error()));
    auto end = opt_arg(args, "get_random", "end", "end", "a number", as_i64);
    if (!end) return std::unexpected(std::move(end.error()));
    if (!*end) return std::unexpected(Error::msg("Function `get_random` didn't receive an `end` argument"));
    const std::int64_t from = start->value_or(0), to = **end;
    if (from >= to)
        return std::unexpected(Error::msg(fmt::format(
            "Function `get_random` was called with a `start` argument ({}) not below the `end` one ({})", from, to)));
    // The distribution includes both of its bounds, so the excluded `end` becomes `to - 1`:
    // start=1 and end=7 draw from 1 to 6. The check above keeps `to` above the smallest 64-bit
    // integer, so the subtraction cannot overflow.
    std::uniform_int_distribution<std::int64_t> draw(from, to - 1);
    return value::make_integer(draw(thread_generator()));
}

Result<Json> get_env(const Args& args) {
    const Json* name_arg = find_arg(args, "name");
    if (!name_arg) return std::unexpected(Error::msg("Function `get_env` didn't receive a `name` argument"));
    const std::string* name = value::as_string(*name_arg);
    if (!name) return std::unexpected(received("get_env", "name", *name_arg, "name", "a string"));
    // getenv stops reading at the first NUL byte, so a name containing one would look up a
    // shorter, different variable. Such a name is treated as not found.
    if (name->find('\0') == std::string::npos) {
        const char* set = std::getenv(name->c_str());
        // A value that is not valid UTF-8 also counts as not found, which keeps malformed text out
        // of the JSON string.
        if (set && find_invalid_utf8(set) == std::string_view::npos) return Json(std::string(set));
    }
    // The default is only looked at once the lookup has failed, and it is returned with whatever
    // JSON kind it has.
    if (const Json* fallback = find_arg(args, "default")) return *fallback;
    return std::unexpected(Error::msg(fmt::format("Environment variable `{}` not found", *name)));
}

}  // namespace temra::builtins::functions
