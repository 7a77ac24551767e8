#pragma once
// Memory of one parsed note: cmark-gfm makes many small allocations for nodes and text
// buffers, and a note's tree is freed whole. A NoteMemory hands them out of a few large
// blocks and releases everything at once when it is destroyed; frees in between cost
// nothing.
//
// `note_mem()` is the allocator to give cmark-gfm. It allocates from the newest live
// NoteMemory of the calling thread (or from the heap when there is none), and its free
// and realloc recognise blocks of every live NoteMemory of the thread, passing any other
// pointer on to the heap. A NoteMemory must be destroyed on the thread that made it,
// after everything allocated from it.
#include <cmark-gfm.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace sorvik_markdown::cmark {

class NoteMemory {
public:
    NoteMemory();
    ~NoteMemory();
    NoteMemory(const NoteMemory&) = delete;
    NoteMemory& operator=(const NoteMemory&) = delete;

    void* allocate(std::size_t size);
    void* reallocate(void* block, std::size_t size);
    bool owns(const void* p) const;

private:
    struct Chunk {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Chunk> chunks_;
    std::size_t used_ = 0;  // in the last chunk
    void* last_ = nullptr;  // the latest block, which may grow in place
};

cmark_mem* note_mem();

}  // namespace sorvik_markdown::cmark
