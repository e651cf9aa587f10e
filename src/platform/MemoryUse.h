#pragma once

// How the process's allocator hands memory back to the system.
namespace MemoryUse {

// Reading decodes pictures on many threads, each several megabytes and freed
// within a moment. Left to itself, the C library raises its threshold for
// mapping big blocks whenever one is freed (so later pictures come from the
// heap and stay there once freed). This maps every big block and gives it back
// when freed, and gives every thread an arena of its own, so no thread waits
// for another's allocations; heaps grow and shrink a few megabytes at a time,
// so they seldom change the memory map, which all threads share. Call once,
// early; safe to call again.
void returnFreedBlocks();

// Hands back to the system what a big tree of small blocks left free once it
// is gone (a model of many small pieces, freed at once): such blocks are not
// mapped on their own, and the heap keeps them otherwise. Takes a few
// milliseconds: call after a big free, not on every one.
void giveBackFreed();

} // namespace MemoryUse
