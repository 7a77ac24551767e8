#pragma once
// Logged values are written with their control characters escaped ("\n", "\r", "\t",
// "\u{1b}"), so a value taken from outside (a request path, a file name) can neither
// start a forged log line nor send terminal sequences. The message texts around them
// are written as they are.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace utils::log {

// Appends `text` to `out` with C0 controls, DEL and the C1 controls (U+0080..U+009F,
// as UTF-8) escaped; every other byte is copied.
void append_escaped(std::string_view text, fmt::memory_buffer& out);
std::string escape_controls(std::string_view text);

// A value to log: formatted as the value itself would be, then escaped. Pointers and
// numbers are held by value, everything else by reference for the one format call.
template <class T>
struct Escaped {
    std::conditional_t<std::is_pointer_v<T> || std::is_arithmetic_v<T>, T, const T&> value;
};

// fmt::format with every value escaped; the format text is checked at compile time.
template <class... T>
std::string format_values(fmt::format_string<Escaped<std::decay_t<const T>>...> format, const T&... values) {
    return fmt::format(format, Escaped<std::decay_t<const T>>{values}...);
}

}  // namespace utils::log

template <class T>
struct fmt::formatter<utils::log::Escaped<T>> : fmt::formatter<T> {
    auto format(const utils::log::Escaped<T>& e, fmt::format_context& ctx) -> decltype(ctx.out()) {
        fmt::memory_buffer plain;
        fmt::format_context inner(fmt::appender(plain), ctx.args(), ctx.locale());
        fmt::formatter<T>::format(e.value, inner);
        fmt::memory_buffer safe;
        utils::log::append_escaped(std::string_view(plain.data(), plain.size()), safe);
        return std::copy(safe.begin(), safe.end(), ctx.out());
    }
};
