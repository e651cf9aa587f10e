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
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_ARENA_MAX, arenas);
}

void MemoryUse::giveBackFreed() { malloc_trim(0); }
