// The note allocator: blocks keep their bytes through growth, heap pointers pass through,
// nested memories each recognise their own blocks, and a parse and render through it
// gives the same HTML as through the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sorvik-markdown/src/cmark/document.hpp"
#include "sorvik-markdown/src/cmark/note_memory.hpp"

using sorvik_markdown::cmark::note_mem;
using sorvik_markdown::cmark::NoteMemory;

TEST(NoteMemory, BlocksGrowWithTheirBytesAndAreZeroedWhenCleared) {
    NoteMemory memory;
    cmark_mem* mem = note_mem();
    auto* zeroed = static_cast<unsigned char*>(mem->calloc(10, 7));
    for (int i = 0; i < 70; ++i) EXPECT_EQ(zeroed[i], 0);
    EXPECT_TRUE(memory.owns(zeroed));

    // The newest block grows in place, an older one moves; larger than a chunk works too.
    char* grown = static_cast<char*>(mem->realloc(nullptr, 5));
    std::memcpy(grown, "abcd", 5);
    for (std::size_t size : {40u, 1000u, 100000u, 3000000u}) {
        grown = static_cast<char*>(mem->realloc(grown, size));
        ASSERT_STREQ(grown, "abcd") << size;
        std::memset(grown + 5, 'x', size - 5);
        EXPECT_TRUE(memory.owns(grown));
    }
    mem->free(grown);  // released with the memory, not here
    mem->free(zeroed);
}

TEST(NoteMemory, HeapBlocksAndNestedMemories) {
    cmark_mem* mem = note_mem();
    void* before = mem->calloc(1, 16);  // no memory alive: from the heap
    auto outer = std::make_unique<NoteMemory>();
    EXPECT_FALSE(outer->owns(before));
    void* in_outer = mem->calloc(1, 32);
    {
        NoteMemory inner;
        void* in_inner = mem->calloc(1, 32);
        EXPECT_TRUE(inner.owns(in_inner));
        EXPECT_FALSE(inner.owns(in_outer));
        // An outer block met while the inner memory is newest stays the outer's.
        void* moved = mem->realloc(in_outer, 100000);
        EXPECT_TRUE(outer->owns(moved));
        EXPECT_FALSE(inner.owns(moved));
        before = mem->realloc(before, 64);  // heap block grows on the heap
        EXPECT_FALSE(inner.owns(before) || outer->owns(before));
    }
    mem->free(before);
    outer.reset();
    void* after = mem->calloc(1, 8);
    mem->free(after);
}

TEST(NoteMemory, DocumentsRenderAlikeAndOutliveOneAnother) {
    const std::string note = "# T\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nx^2^ [^f] www.e.org\n\n[^f]: n\n\nTerm\n: d\n";
    auto first = std::make_unique<sorvik_markdown::cmark::Document>(sorvik_markdown::cmark::Document::parse(note));
    auto second = sorvik_markdown::cmark::Document::parse(note);
    std::string html = first->render_html();
    first.reset();  // not in the order they were made
    EXPECT_EQ(second.render_html(), html);
    EXPECT_NE(html.find("<table>"), std::string::npos);
    EXPECT_NE(html.find("<sup>2</sup>"), std::string::npos);
}
