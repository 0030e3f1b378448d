/*
 * Answers a request for one byte of a table from blocks held in memory, reading the block from its
 * file on a miss. A block in use is linked twice: into the order of use, which picks the one to
 * give up, and into a chain of its table side, which finds it. A free block is in neither and
 * hangs on the free list. The cache must have been given a size that yields at least one block
 * before a byte is asked for.
 */
#include "tablebase/cache.h"

#include <cstdio>
#include <limits>
#include <new>

#include "support/io.h"
#include "support/memory.h"
#include "tablebase/registry.h"

namespace ostrelin {
namespace {

// Headers lie sizeof(CacheBlock) apart while the data areas start after CACHE_HEADER_BYTES for
// each block; a larger header would run into the data.
static_assert(sizeof(CacheBlock) <= CACHE_HEADER_BYTES);

// A part of a split table holds 2^18 blocks, whether its entries take one byte or two.
constexpr int PART_BLOCK_BITS = 18;
constexpr std::uint32_t PART_BLOCK_MASK = (1U << PART_BLOCK_BITS) - 1;

// One allocation: the block headers together first, then the data areas in the same order.
struct TablebaseCache {
    std::unique_ptr<void, PageReleaser> memory;
    std::uint64_t blockCount = 0;
    CacheBlock* blocks = nullptr;
    CacheBlock* newest = nullptr;
    CacheBlock* oldest = nullptr;
    CacheBlock* freeList = nullptr;  // linked through `older`
};

TablebaseCache cache;

// The result is a reference to the table side's own head, so callers can relink the chain through
// it. The table side must have its chain heads allocated. Blocks 8 and 40 share a chain, as 40 %
// 32 is 8.
CacheBlock*& getChainHead(int id, Color side, std::uint32_t block) {
    return (*getTableSide(id, side).chainHeads)[block % CACHE_CHAINS];
}

// A missing neighbour means that the block stands at that end of the order, so the cache's own end
// pointer moves instead. The block's links stay stale until makeNewest sets them.
void unlinkFromUseOrder(CacheBlock& block) {
    (block.newer ? block.newer->older : cache.newest) = block.older;
    (block.older ? block.older->newer : cache.oldest) = block.newer;
}

void makeNewest(CacheBlock& block) {
    block.older = cache.newest;
    block.newer = nullptr;
    (cache.newest ? cache.newest->newer : cache.oldest) = &block;
    cache.newest = &block;
}

void unlinkFromChain(CacheBlock& block, CacheBlock*& head) {
    (block.chainPrev ? block.chainPrev->chainNext : head) = block.chainNext;
    if (block.chainNext) block.chainNext->chainPrev = block.chainPrev;
}

void putFirstInChain(CacheBlock& block, CacheBlock*& head) {
    block.chainPrev = nullptr;
    block.chainNext = head;
    if (head) head->chainPrev = &block;
    head = &block;
}

// Bytes are signed, so 0xFF reads as -1. TABLEBASE_BROKEN lies outside their range and cannot be
// mistaken for one.
int readCachedByte(const CacheBlock& block, int offset) {
    if (offset < 0 || static_cast<std::uint32_t>(offset) >= block.validBytes) return TABLEBASE_BROKEN;
    return static_cast<std::int8_t>(block.data[offset]);
}

// A free block, or else the one used longest ago, taken out of its chain.
CacheBlock& takeBlock() {
    CacheBlock* block = cache.freeList;
    if (block) {
        cache.freeList = block->older;
        return *block;
    }
    // With the free list empty, every block is in use and `oldest` is set, provided the cache has
    // blocks at all.
    block = cache.oldest;
    unlinkFromUseOrder(*block);
    // The block still carries the id, side and number of its former table, which lead to the chain
    // it must leave; they may be overwritten only after this.
    unlinkFromChain(*block, getChainHead(block->id, static_cast<Color>(block->side), block->block));
    return *block;
}

// A failed open may mean that too many files are open: then all of them are closed for one more try.
bool openPart(TablePart& part) {
    if (part.file) return true;
    // A name is cleared when its part fails, which is what keeps a broken file from being opened
    // again.
    if (part.fileName.empty()) return false;
    part.file = openFile(part.fileName.c_str(), "rb");
    if (part.file) return true;
    closeTablebaseFiles();
    part.file = openFile(part.fileName.c_str(), "rb");
    return static_cast<bool>(part.file);
}

bool readCompressedBlock(const TablePart& part, std::uint32_t blockInPart, CacheBlock& block) {
    DecodeBlock* decodeBlock = getDecodeBlock();
    if (!decodeBlock || blockInPart >= static_cast<std::uint32_t>(part.decodeInfo->blockCount)) return false;
    // The decoder is given the block's own data area, slack included, so no copy follows.
    // `validBytes` changes only once both steps have succeeded.
    initDecodeBlock(*decodeBlock, {block.data, CACHE_BLOCK_SIZE + CACHE_BLOCK_SLACK});
    const int index = static_cast<int>(blockInPart);
    if (readCompressedBlock(*decodeBlock, *part.decodeInfo, part.file.get(), index) != 0) return false;
    if (decodeBlockTo(*decodeBlock, *part.decodeInfo, decodeBlock->rawSize) != 0) return false;
    block.validBytes = static_cast<std::uint32_t>(decodeBlock->rawSize);
    return true;
}

// The last block of a file may come short; what is missing reads as unknown.
bool readPlainBlock(const TablePart& part, std::uint32_t blockInPart, CacheBlock& block) {
    // The product needs 64 bits: block 2^19 already starts at byte 2^32.
    const std::uint64_t offset = std::uint64_t{blockInPart} * CACHE_BLOCK_SIZE;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    if (fseeko(part.file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    const std::size_t read = std::fread(block.data, 1, CACHE_BLOCK_SIZE, part.file.get());
    if (read < CACHE_BLOCK_SIZE && std::ferror(part.file.get())) return false;
    block.validBytes = static_cast<std::uint32_t>(read);
    return true;
}

bool readBlock(int id, Color side, CacheBlock& block) {
    TableSide& tableSide = getTableSide(id, side);
    int partNumber = 0;
    std::uint32_t blockInPart = block.block;
    // Block 262149 of a split table is 2^18 + 5, hence block 5 of part 1. In a table that is not
    // split the number stays whole and part 0 holds everything.
    if (hasFlag(getTablebaseDescriptor(id), TABLEBASE_SPLIT)) {
        partNumber = static_cast<int>(block.block >> PART_BLOCK_BITS);
        blockInPart = block.block & PART_BLOCK_MASK;
        if (partNumber >= MAX_TABLE_PARTS) return false;
    }
    TablePart& part = tableSide.parts[partNumber];
    const bool read = openPart(part) && (part.decodeInfo ? readCompressedBlock(part, blockInPart, block)
                                                         : readPlainBlock(part, blockInPart, block));
    if (!read) {
        // A file that fails once is not tried again until the next registration.
        part.fileName.clear();
        part.file.reset();
    }
    return read;
}

void emptyCache() {
    cache.memory.reset();
    cache.blockCount = 0;
    cache.blocks = cache.newest = cache.oldest = cache.freeList = nullptr;
}

// Lays the blocks out on fresh memory, all of them free, and empties every chain.
void initTablebaseCache(std::unique_ptr<void, PageReleaser> memory, std::uint64_t bytes) {
    cache.memory = std::move(memory);
    // One megabyte gives 1048576 / 8284 = 126 blocks, with the data starting at byte 126 * 56 =
    // 7056. The remainder stays unused.
    cache.blockCount = bytes / CACHE_BYTES_PER_BLOCK;
    auto* base = static_cast<std::uint8_t*>(cache.memory.get());
    std::uint8_t* data = base + cache.blockCount * CACHE_HEADER_BYTES;
    cache.blocks = reinterpret_cast<CacheBlock*>(base);
    for (std::uint64_t index = 0; index < cache.blockCount; ++index) {
        CacheBlock* block = new (base + index * sizeof(CacheBlock)) CacheBlock;
        block->data = data + index * (CACHE_BLOCK_SIZE + CACHE_BLOCK_SLACK);
        block->older = index + 1 < cache.blockCount ? cache.blocks + index + 1 : nullptr;
    }
    cache.freeList = cache.blockCount != 0 ? cache.blocks : nullptr;
    // Heads from an earlier cache point into memory that has been given back, so they must be
    // cleared before the next lookup.
    for (int id = 1; id < TABLEBASE_CLASS_COUNT; ++id)
        for (const Color side : {WHITE, BLACK})
            if (const auto& heads = getTableSide(id, side).chainHeads) heads->fill(nullptr);
}

}  // namespace

int setTablebaseCacheSize(std::uint32_t megabytes) {
    const std::uint64_t bytes = std::uint64_t{megabytes} << 20;
    closeTablebaseFiles();
    // The old cache goes before the new one is requested, so the two never need room at the same
    // time.
    emptyCache();
    if (bytes < CACHE_HEADER_BYTES) {
        logDebug("### Could not set tablebase cache size (%llu bytes). ###\n",
                 static_cast<unsigned long long>(bytes));
        return -2;
    }
    auto memory = allocatePages(bytes);
    if (!memory) {
        logDebug("### Could not allocate tablebase cache (%llu bytes). ###\n",
                 static_cast<unsigned long long>(bytes));
        return -1;
    }
    initTablebaseCache(std::move(memory), bytes);
    return 0;
}

std::uint64_t getCacheBlockCount() {
    return cache.blockCount;
}

int getCachedByte(int id, Color side, std::uint32_t block, int offset) {
    // This must stay a reference: takeBlock may remove a block from this very chain and change its
    // head before the new block is put in front.
    CacheBlock*& head = getChainHead(id, side, block);
    for (CacheBlock* found = head; found; found = found->chainNext) {
        if (found->block != block) continue;
        if (found != cache.newest) {
            unlinkFromUseOrder(*found);
            makeNewest(*found);
        }
        if (found != head) {
            unlinkFromChain(*found, head);
            putFirstInChain(*found, head);
        }
        return readCachedByte(*found, offset);
    }

    CacheBlock& taken = takeBlock();
    taken.id = id;
    // The side kept here must lead getChainHead to the same chain as `side` does, or takeBlock
    // would later unlink the block from the wrong one.
    taken.side = getStoredSide(getTablebaseDescriptor(id), side);
    taken.block = block;
    if (!readBlock(id, side, taken)) {
        // The block is in no list at this point and would be lost; as the first free one it serves
        // the next miss.
        taken.older = cache.freeList;
        cache.freeList = &taken;
        return TABLEBASE_BROKEN;
    }
    makeNewest(taken);
    putFirstInChain(taken, head);
    return readCachedByte(taken, offset);
}

// Only the handles go. Names and decoding data stay, so openPart can open a part again when it is
// next read.
void closeTablebaseFiles() {
    for (int id = 1; id < TABLEBASE_CLASS_COUNT; ++id) {
        closeTableSideFiles(id, WHITE);
        closeTableSideFiles(id, BLACK);
    }
}

void closeTableSideFiles(int id, Color side) {
    for (TablePart& part : getTableSide(id, side).parts) part.file.reset();
}

}  // namespace ostrelin
