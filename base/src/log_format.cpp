/*
 * Builds the text of a log line in a buffer that the caller supplies. append_line() puts the
 * pieces in order around append_time(), which takes the date and time from a per-thread cache and
 * renders only the microseconds anew. format_time() and format_line() wrap these two for callers
 * that want a string.
 */
#include "base/src/log_format.hpp"

#include <fmt/format.h>

#include <algorithm>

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

// Each label is five characters wide, so the targets after it line up.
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

// The date and time to the second: the calendar sums are made once a second per thread,
// as lines come far more often than that.
void append_time(fmt::memory_buffer& out, std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    struct Second {
        // A start value far from any real clock reading, so a thread's first call finds no match
        // and fills the cache.
        sys_seconds at = sys_seconds::min();
        char text[40];
        std::size_t size = 0;
    };
    thread_local Second cached;
    // floor rounds toward the earlier value, for times before 1970 too, so us - second stays
    // within 0 to 999999.
    auto us = floor<microseconds>(at);
    auto second = floor<seconds>(us);
    if (second != cached.at) {
        auto day = floor<days>(second);
        year_month_day ymd{day};
        hh_mm_ss hms{second - day};
        cached.size = fmt::format_to_n(cached.text, sizeof cached.text, "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(ymd.year()),
                         unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                         hms.seconds().count())
                          .size;
        cached.at = second;
    }
    char tail[9] = {'.', '0', '0', '0', '0', '0', '0', 'Z', 0};
    auto micro = static_cast<unsigned>((us - second).count());
    // Digits are filled in from the right, which keeps the leading zeros: 1234 microseconds puts
    // 4, 3, 2 and 1 at indexes 6 down to 3 and zeros at 2 and 1, giving ".001234Z".
    for (int i = 6; i >= 1; --i, micro /= 10) tail[i] = char('0' + micro % 10);
    // format_to_n reports the length before truncation, which can exceed the array, so it is
    // capped before the text is read.
    out.append(std::string_view(cached.text, std::min(cached.size, sizeof cached.text)));
    out.append(std::string_view(tail, 8));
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
