#include "platform/MemoryUse.h"

#include <malloc.h>

void MemoryUse::returnFreedBlocks()
{
    // Blocks from 256 KiB up (a picture of 256 by 256 pixels) are mapped on
    // their own; setting it also stops the threshold from moving.
    constexpr int mappedFrom = 256 * 1024;
    // An arena for each of the program's threads. A thread that finds its
    // arena locked sleeps until the holder lets go; with a few arenas shared
    // by some fifty threads the window's thread kept finding its own held by a
    // reading thread that runs at a lower priority and had lost its core, and
    // slept until that thread got one again. With an arena each, others lock
    // the window's only to free a block the window made.
    constexpr int arenas = 64;
    // Growing or shrinking a heap changes the process's memory map, which
    // takes the one lock every thread's growing and shrinking waits for. The
    // heaps grew and gave back a page or two at a time, hundreds of times
    // while a folder opened, so a reading thread at a lower priority often
    // held that lock when it lost its core, and the window's thread, growing
    // its own heap, slept until that thread got a core again (tens of
    // milliseconds). Growing a few megabytes at a time and keeping a few free
    // ones at the top makes such changes rare; pages never written cost no memory.
    constexpr int growBy = 2 * 1024 * 1024;
    constexpr int keepFree = 8 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_ARENA_MAX, arenas);
    mallopt(M_TOP_PAD, growBy);
    mallopt(M_TRIM_THRESHOLD, keepFree);
}

void MemoryUse::giveBackFreed() { malloc_trim(0); }
