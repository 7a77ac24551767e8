#pragma once
// The recursion guards' second bound: besides their level counts, the parser, the tree
// builder and the renderer stop when the thread's stack is nearly used up, so deep
// templates fail with an error on any thread, whatever its stack size and however large
// the build's frames are (sanitizer builds need several times the stack of release ones).
#include <cstdint>

namespace temra::stack_room {

// The address below which a recursion guard stops, for the calling thread: the low end
// of its stack plus a reserve for the work done between two checks (a filter, a value
// walk of the deepest value allowed). 0 when the stack's extent cannot be read.
std::uintptr_t floor();

// Whether the caller's frame lies below `limit` (a value from floor()).
[[gnu::always_inline]] inline bool below(std::uintptr_t limit) {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit;
}

}  // namespace temra::stack_room
