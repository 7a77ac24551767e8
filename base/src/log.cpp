// The process-wide logger: the installed filter in a slot (replaced whole, read without
// locks) and lines written to standard output, one write per line.
#include "base/src/log.hpp"

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>

#include <unistd.h>

#include "base/src/log_filter.hpp"
#include "base/src/log_format.hpp"
#include "base/src/log_spdlog_bridge.hpp"
#include "base/src/slot.hpp"
#include "base/src/utf8.hpp"

namespace utils::log {

namespace {

constexpr std::string_view kDefaultDirectives = "info,sorvik_publish=info";

struct State {
    Slot<Filter> filter;
    std::atomic<int> max_level{int(Level::Off)};

    State() { install(Filter::parse(kDefaultDirectives)); }
    void install(Filter f) {
        max_level.store(int(f.max_level()), std::memory_order_release);
        filter.store(std::move(f));
    }
};

State& state() {
    // Never destroyed: threads may still log while the process ends.
    static State* s = new State();
    return *s;
}

}  // namespace

void init(std::string_view directives) {
    std::vector<std::string> warnings;
    auto f = Filter::parse(directives, &warnings);
    for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    state().install(std::move(f));
    route_spdlog();
}

void init_from_env() {
    const char* value = std::getenv("SORVIK_LOG");
    if (value == nullptr || !is_valid_utf8(value)) {
        init(kDefaultDirectives);
    } else {
        init(value);
    }
}

bool enabled(Level level, std::string_view target) {
    auto& s = state();
    if (int(level) > s.max_level.load(std::memory_order_acquire)) return false;
    auto f = s.filter.load();
    return f && level <= f->level_for(target);
}

namespace {
thread_local std::uint64_t written_here = 0;
}  // namespace

std::uint64_t lines_written_here() { return written_here; }

void write(Level level, std::string_view target, std::string_view message) {
    ++written_here;
    // The line is put together in this thread's own buffer (on its stack, on the heap
    // only for a long line) and goes out in one write(2): lines from many threads never
    // interleave and no stdio lock is shared between request handlers.
    fmt::memory_buffer line;
    append_line(line, std::chrono::system_clock::now(), level, target, message);
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // stdout is gone; logging must not take the program down
        }
        p += n;
        left -= size_t(n);
    }
}

void flush() { std::fflush(stdout); }

}  // namespace utils::log
