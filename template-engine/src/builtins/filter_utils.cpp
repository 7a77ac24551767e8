// Argument lookup, conversions by type word and the shared message forms.
#include "template-engine/src/builtins/filter_utils.hpp"

#include <fmt/format.h>

namespace temra::builtins {

Error value_type_error(std::string_view filter, std::string_view type_word, const Json& value) {
    // The message names the value before the type word, the reverse of the parameter order. Both
    // are text once printed, so swapping them would still compile.
    return Error::msg(fmt::format("Filter `{}` was called on an incorrect value: got `{}` but expected a {}",
                                  filter, value::to_json(value), type_word));
}

Error arg_type_error(std::string_view filter, std::string_view arg, std::string_view type_word,
                     const Json& value) {
    return Error::msg(fmt::format("Filter `{}` received an incorrect type for arg `{}`: got `{}` but expected a {}",
                                  filter, arg, value::to_json(value), type_word));
}

const Json* find_arg(const Args& args, std::string_view name) {
    return args.get(name);
}

// The returned view points into the string held by `value`, so it is valid only as long as that
// value lives unchanged.
Result<std::string_view> string_value(std::string_view filter, const Json& value) {
    const std::string* s = value::as_string(value);
    if (!s) return std::unexpected(value_type_error(filter, "String", value));
    return std::string_view(*s);
}

namespace {

// One optional argument through a strict value-layer conversion.
template <typename T, typename Convert>
Result<std::optional<T>> opt_arg(std::string_view filter, const Args& args, std::string_view name,
                                 std::string_view type_word, Convert convert) {
    const Json* arg = find_arg(args, name);
    // Absence is a success holding an empty optional, which lets callers tell "not given" from
    // "given but wrong".
    if (!arg) return std::optional<T>{};
    std::optional<T> v = convert(*arg);
    // An empty result from the conversion means refusal. An argument explicitly set to null also
    // gets this far, because it is present, and it is not treated as absent.
    if (!v) return std::unexpected(arg_type_error(filter, name, type_word, *arg));
    return v;
}

}  // namespace

// The view refers to text held by `args` and must not be used after the arguments are gone.
Result<std::optional<std::string_view>> opt_string_arg(std::string_view filter, const Args& args,
                                                       std::string_view name) {
    return opt_arg<std::string_view>(filter, args, name, "String",
                                     [](const Json& v) -> std::optional<std::string_view> {
                                         const std::string* s = value::as_string(v);
                                         if (!s) return std::nullopt;
                                         return std::string_view(*s);
                                     });
}

// The word "usize" appears in messages only; the value is handled as 64 bits wide on any platform.
Result<std::optional<std::uint64_t>> opt_usize_arg(std::string_view filter, const Args& args,
                                                   std::string_view name) {
    return opt_arg<std::uint64_t>(filter, args, name, "usize", [](const Json& v) { return value::as_u64(v); });
}

Result<std::optional<std::uint32_t>> opt_u32_arg(std::string_view filter, const Args& args,
                                                 std::string_view name) {
    // The result type, the type word and the conversion are three separate choices in these
    // wrappers and must be changed together, or the message would name another type than the one
    // checked.
    return opt_arg<std::uint32_t>(filter, args, name, "u32", [](const Json& v) { return value::as_u32(v); });
}

Result<std::optional<std::int64_t>> opt_i64_arg(std::string_view filter, const Args& args,
                                                std::string_view name) {
    return opt_arg<std::int64_t>(filter, args, name, "i64", [](const Json& v) { return value::as_i64(v); });
}

Result<std::optional<std::int32_t>> opt_i32_arg(std::string_view filter, const Args& args,
                                                std::string_view name) {
    return opt_arg<std::int32_t>(filter, args, name, "i32", [](const Json& v) { return value::as_i32(v); });
}

Result<std::optional<double>> opt_f64_arg(std::string_view filter, const Args& args, std::string_view name) {
    return opt_arg<double>(filter, args, name, "f64", [](const Json& v) { return value::as_f64(v); });
}

// A wrong type is reported before absence is considered, so `missing` is used only when the
// argument was not passed at all. An empty string counts as present and is returned.
Result<std::string_view> required_string_arg(std::string_view filter, const Args& args,
                                             std::string_view name, std::string_view missing) {
    auto arg = opt_string_arg(filter, args, name);
    if (!arg) return std::unexpected(arg.error());
    if (!*arg) return std::unexpected(Error::msg(missing));
    // The first star unwraps the result and the second the optional; both were checked above.
    return **arg;
}

}  // namespace temra::builtins
