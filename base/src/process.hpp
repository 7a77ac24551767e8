#pragma once
// Ending the process at once, from any thread: stdout and stderr are flushed and no
// static destructor runs while other threads may still be working.
namespace utils {

[[noreturn]] void exit_now(int code);

}  // namespace utils
