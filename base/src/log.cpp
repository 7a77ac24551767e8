// Placeholder filter: everything at INFO and above, plain lines. The full filter and
// line format replace this file.
#include "base/src/log.hpp"

#include <cstdio>

namespace utils::log {

void init(std::string_view) {}
void init_from_env() {}
bool enabled(Level level, std::string_view) { return level <= Level::Info; }
void write(Level, std::string_view target, std::string_view message) {
    std::fprintf(stdout, "%.*s: %.*s\n", int(target.size()), target.data(), int(message.size()), message.data());
}
void flush() { std::fflush(stdout); }

}  // namespace utils::log
