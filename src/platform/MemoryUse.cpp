#include "platform/MemoryUse.h"

#include <malloc.h>

void MemoryUse::returnFreedBlocks()
{
    // Blocks from 256 KiB up (a picture of 256 by 256 pixels) are mapped on
    // their own; setting it also stops the threshold from moving.
    constexpr int mappedFrom = 256 * 1024;
    // Enough that reading threads rarely wait for each other's arena.
    constexpr int arenas = 4;
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_ARENA_MAX, arenas);
}

void MemoryUse::giveBackFreed() { malloc_trim(0); }
