// The block cache. Table files are far larger than memory, so their entries are read in blocks of 8192
// bytes through one cache that all tables and all search threads share. Each table side finds its
// blocks through 32 short chains; when the cache is full the block used longest ago makes room.
// Everything here runs under the probe's lock, or on the protocol thread while no search runs.
#pragma once

#include <cstdint>

#include "ostrelin.h"

namespace ostrelin {

constexpr int TABLEBASE_BROKEN = 0x7FFF;  // the entry is unknown or could not be read

constexpr int CACHE_BLOCK_SIZE = 8192;
constexpr int CACHE_BLOCK_SLACK = 36;  // room for the decoder to write past a block's end
// What one block costs, its header included, whatever the size of a pointer.
constexpr int CACHE_HEADER_BYTES = 56;
constexpr int CACHE_BYTES_PER_BLOCK = CACHE_HEADER_BYTES + CACHE_BLOCK_SIZE + CACHE_BLOCK_SLACK;

struct CacheBlock {
    std::int32_t id = 0;
    std::int32_t side = 0;
    std::uint32_t block = 0;       // the block's number within its whole table side
    std::uint32_t validBytes = 0;  // a file that ends inside the block holds no more
    CacheBlock* older = nullptr;   // in the free list, the next free block
    CacheBlock* newer = nullptr;
    CacheBlock* chainNext = nullptr;
    CacheBlock* chainPrev = nullptr;
    std::uint8_t* data = nullptr;
};

// Replaces the cache by one of `megabytes` MB. 0 on success; -1 when there is no memory for it and -2
// when it is too small for a block, in both cases after a line in the log, and then without a cache.
int setTablebaseCacheSize(std::uint32_t megabytes);

std::uint64_t getCacheBlockCount();

// The byte at `offset` of a block of a registered table side, as a signed number, or TABLEBASE_BROKEN
// when the block cannot be read (its part is then forgotten) or the file ends before the byte.
int getCachedByte(int id, Color side, std::uint32_t block, int offset);

void closeTablebaseFiles();
void closeTableSideFiles(int id, Color side);

}  // namespace ostrelin
