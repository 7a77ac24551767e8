#pragma once
// Levelled logging with target-based filter directives. Lines go to standard output in
// the program's format; formatting happens only when the level is enabled for the target.
// Values are written with their control characters escaped: one event, one line.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/src/log_values.hpp"

namespace utils::log {

enum class Level { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Installs the filter built from `directives` ("info,sorvik_publish=debug"); bad
// directives are reported on stderr and skipped. Called once at start-up.
void init(std::string_view directives);
// Installs the filter from SORVIK_LOG, or the default text when unset or not UTF-8.
void init_from_env();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);
// write() of the message formatted as format_values does, without a string of its own.
template <class... T>
void write_values(Level level, std::string_view target, fmt::format_string<Escaped<std::decay_t<const T>>...> format,
                  const T&... values) {
    fmt::memory_buffer message;
    fmt::format_to(fmt::appender(message), format, Escaped<std::decay_t<const T>>{values}...);
    write(level, target, std::string_view(message.data(), message.size()));
}
void flush();

// Lines this thread has written so far: a caller that keeps a result can tell whether
// working it out logged anything, which a kept result would no longer repeat.
std::uint64_t lines_written_here();

}  // namespace utils::log

#define SORVIK_LOG_AT(level, target, ...)                                      \
    do {                                                                       \
        if (::utils::log::enabled(level, target))                              \
            ::utils::log::write_values(level, target, __VA_ARGS__);            \
    } while (0)

#define LOG_ERROR(target, ...) SORVIK_LOG_AT(::utils::log::Level::Error, target, __VA_ARGS__)
#define LOG_WARN(target, ...) SORVIK_LOG_AT(::utils::log::Level::Warn, target, __VA_ARGS__)
#define LOG_INFO(target, ...) SORVIK_LOG_AT(::utils::log::Level::Info, target, __VA_ARGS__)
#define LOG_DEBUG(target, ...) SORVIK_LOG_AT(::utils::log::Level::Debug, target, __VA_ARGS__)
#define LOG_TRACE(target, ...) SORVIK_LOG_AT(::utils::log::Level::Trace, target, __VA_ARGS__)
