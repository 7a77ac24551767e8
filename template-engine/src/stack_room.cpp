/*
 * Works out, once per thread, the stack address that recursion guards must stay above, from the
 * stack extent that pthread reports.
 */
#include "template-engine/src/stack_room.hpp"

#include <pthread.h>

#include <cstddef>

namespace temra::stack_room {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TEMRA_STACK_HUNGRY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEMRA_STACK_HUNGRY 1
#endif
#endif

#ifdef TEMRA_STACK_HUNGRY
constexpr std::size_t kReserve = 512 * 1024;
#else
constexpr std::size_t kReserve = 160 * 1024;
#endif

std::uintptr_t read_floor() {
    pthread_attr_t attr;
    // With 0 as the floor, below() is never true, so after a failed query this bound stops
    // nothing.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || low == nullptr) return 0;
    // A stack smaller than twice the reserve keeps at least half of itself for nesting.
    std::size_t reserve = size / 2 < kReserve ? size / 2 : kReserve;
    // Without the sanitizer a 256 KiB stack reserves 128 KiB, an 8 MiB one 160 KiB.
    return reinterpret_cast<std::uintptr_t>(low) + reserve;
}

}  // namespace

std::uintptr_t floor() {
    thread_local const std::uintptr_t at = read_floor();
    return at;
}

}  // namespace temra::stack_room
