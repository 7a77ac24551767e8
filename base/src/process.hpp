#pragma once
// Ending the process at once, from any thread: stdout and stderr are flushed and no
// static destructor runs while other threads may still be working.
#include <string_view>

namespace utils {

[[noreturn]] void exit_now(int code);

// The end of the process at a defect (never at bad input): the message as one line on
// stderr, then abort.
[[noreturn]] void defect(std::string_view message);

}  // namespace utils
