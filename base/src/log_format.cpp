#include "base/src/log_format.hpp"

#include <fmt/format.h>

namespace utils::log {

namespace {

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string_view level_colour(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[35m";
        case Level::Off: break;
    }
    return "";
}

std::string_view level_label(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return " WARN";
        case Level::Info: return " INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
        case Level::Off: break;
    }
    return "  OFF";
}

void append_time(fmt::memory_buffer& out, std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    auto us = floor<microseconds>(at);
    auto day = floor<days>(us);
    year_month_day ymd{day};
    hh_mm_ss hms{us - day};
    fmt::format_to(fmt::appender(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", int(ymd.year()),
                   unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                   hms.seconds().count(), hms.subseconds().count());
}

}  // namespace

std::string format_time(std::chrono::system_clock::time_point at) {
    fmt::memory_buffer out;
    append_time(out, at);
    return fmt::to_string(out);
}

void append_line(fmt::memory_buffer& out, std::chrono::system_clock::time_point at, Level level,
                 std::string_view target, std::string_view message) {
    auto put = [&out](std::string_view text) { out.append(text); };
    put(kDim);
    append_time(out, at);
    put(kReset);
    put(" ");
    put(level_colour(level));
    put(level_label(level));
    put(kReset);
    put(" ");
    put(kDim);
    put(target);
    put(kReset);
    put(kDim);
    put(":");
    put(kReset);
    put(" ");
    put(message);
    put("\n");
}

std::string format_line(std::chrono::system_clock::time_point at, Level level, std::string_view target,
                        std::string_view message) {
    fmt::memory_buffer out;
    append_line(out, at, level, target, message);
    return fmt::to_string(out);
}

}  // namespace utils::log
