/*
 * Serves cmark-gfm's calloc, realloc and free callbacks from chunks held by the newest NoteMemory
 * of the thread, or from the C heap when the thread has none. The thread-local list of live
 * objects ties the two sides together: allocation takes its last entry, while realloc and free
 * search it to learn where a pointer came from. Blocks are cut from the last chunk by moving an
 * offset forward, and the chunks go when their NoteMemory is destroyed.
 */
#include "sorvik-markdown/src/cmark/note_memory.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sorvik_markdown::cmark {
namespace {

// Every block starts after a header holding its usable size; blocks stay 16-byte aligned.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kFirstChunk = 32 * 1024;
constexpr std::size_t kMaxChunk = 1024 * 1024;

std::size_t& size_of(void* block) { return *reinterpret_cast<std::size_t*>(static_cast<std::byte*>(block) - kHeader); }

// Rounds up to a multiple of 16, so 17 gives 32; with the 16-byte header the next block then
// starts aligned too.
std::size_t rounded(std::size_t size) { return (size + 15) & ~std::size_t(15); }

// The live NoteMemory objects of this thread, newest last.
thread_local std::vector<NoteMemory*> t_live;

NoteMemory* owner_of(const void* p) {
    for (auto it = t_live.rbegin(); it != t_live.rend(); ++it)
        if ((*it)->owns(p)) return *it;
    return nullptr;
}

[[noreturn]] void out_of_memory() {
    // What cmark-gfm's own allocator does when the heap is exhausted.
    std::fputs("[cmark] calloc returned null pointer, aborting\n", stderr);
    std::abort();
}

void* note_calloc(std::size_t count, std::size_t size) {
    if (t_live.empty()) {
        void* p = std::calloc(count, size);
        if (!p) out_of_memory();
        return p;
    }
    // Half of SIZE_MAX leaves room for the header and rounding that allocate() adds, so neither
    // the product nor the sum wraps. Testing size first avoids a division by zero.
    if (size && count > SIZE_MAX / 2 / size) out_of_memory();
    void* p = t_live.back()->allocate(count * size);
    std::memset(p, 0, count * size);
    return p;
}

void* note_realloc(void* p, std::size_t size) {
    if (!p) {
        if (t_live.empty()) {
            void* q = std::realloc(nullptr, size);
            if (!q) out_of_memory();
            return q;
        }
        return t_live.back()->allocate(size);
    }
    // The owner may be an older NoteMemory than the newest one; the block must stay with it,
    // because its lifetime is tied to that object.
    if (NoteMemory* owner = owner_of(p)) return owner->reallocate(p, size);
    void* q = std::realloc(p, size);
    if (!q && size) out_of_memory();
    return q;
}

void note_free(void* p) {
    if (p && !owner_of(p)) std::free(p);
}

cmark_mem g_note_mem = {note_calloc, note_realloc, note_free};

}  // namespace

cmark_mem* note_mem() { return &g_note_mem; }

NoteMemory::NoteMemory() { t_live.push_back(this); }

NoteMemory::~NoteMemory() {
    if (auto it = std::find(t_live.begin(), t_live.end(), this); it != t_live.end()) t_live.erase(it);
}

bool NoteMemory::owns(const void* p) const {
    auto* b = static_cast<const std::byte*>(p);
    for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it)
        if (b >= it->bytes.get() && b < it->bytes.get() + it->size) return true;
    return false;
}

void* NoteMemory::allocate(std::size_t size) {
    std::size_t need = kHeader + rounded(std::max<std::size_t>(size, 1));
    if (chunks_.empty() || chunks_.back().size - used_ < need) {
        // Chunks double from 32 KiB up to 1 MiB. A request above that size gets a chunk of just
        // its own need.
        std::size_t next = chunks_.empty() ? kFirstChunk : std::min(chunks_.back().size * 2, kMaxChunk);
        Chunk chunk{std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[std::max(next, need)]),
                    std::max(next, need)};
        if (!chunk.bytes) out_of_memory();
        chunks_.push_back(std::move(chunk));
        // The offset counts in the newest chunk alone, so what was left of the previous chunk is
        // not used again.
        used_ = 0;
    }
    void* block = chunks_.back().bytes.get() + used_ + kHeader;
    used_ += need;
    size_of(block) = need - kHeader;
    last_ = block;
    return block;
}

void* NoteMemory::reallocate(void* block, std::size_t size) {
    std::size_t have = size_of(block);
    if (size <= have) return block;
    if (block == last_) {
        // The newest block grows in place while its chunk has room.
        std::size_t grow = rounded(size) - have;
        // A 16-byte block asked to hold 40 bytes needs rounded(40) - 16 = 32 more.
        if (chunks_.back().size - used_ >= grow) {
            used_ += grow;
            size_of(block) = have + grow;
            return block;
        }
    }
    // The old block stays readable after allocate(), and have is below size here, so the copy
    // fits.
    void* moved = allocate(size);
    std::memcpy(moved, block, have);
    return moved;
}

}  // namespace sorvik_markdown::cmark
