#pragma once
// One log line: dimmed UTC time, coloured right-aligned level, dimmed "target:", message.
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <string_view>

#include "base/src/log.hpp"

namespace utils::log {

// "2024-01-31T08:15:00.123456Z" (microseconds, truncated).
std::string format_time(std::chrono::system_clock::time_point at);

// Appends the whole line with its ANSI colour sequences and the final "\n" to `out`.
void append_line(fmt::memory_buffer& out, std::chrono::system_clock::time_point at, Level level,
                 std::string_view target, std::string_view message);
// The same line as a string.
std::string format_line(std::chrono::system_clock::time_point at, Level level, std::string_view target,
                        std::string_view message);

}  // namespace utils::log
