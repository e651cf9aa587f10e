#pragma once

// How the process's allocator hands memory back to the system.
namespace MemoryUse {

// Reading decodes pictures on many threads, each several megabytes and freed
// within a moment. Left to itself, the C library raises its threshold for
// mapping big blocks whenever one is freed (so later pictures come from the
// heap and stay there once freed) and gives each thread an arena of its own
// (so what one thread freed waits for that thread). This maps every big block
// and gives it back when freed, and keeps the arenas few. Call once, early;
// safe to call again.
void returnFreedBlocks();

} // namespace MemoryUse
