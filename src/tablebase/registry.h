// Which table files the probe may read. A list of directories is searched for the file of every class,
// side to move and part under the names it may have; each file found is checked once and remembered
// here, and the block cache opens it when a block of it is first needed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/file.h"
#include "support/memory.h"
#include "tablebase/classes.h"
#include "tablebase/decoder.h"

namespace ostrelin {

// Memory for what registration keeps: the names of the files and the chains of their sides. When there
// is none, the program ends with a "***" line on the console and status 1, as it does for a broken file.
[[noreturn]] void exitForLackOfMemory(std::size_t bytes);

template <typename T>
HeapObject<T> allocateOrExit() {
    HeapObject<T> object = tryAllocateObject<T>();
    if (!object) exitForLackOfMemory(sizeof(T));
    return object;
}

template <typename T>
HeapArray<T> allocateOrExit(std::size_t count) {
    HeapArray<T> memory = tryAllocateArray<T>(count);
    if (!memory) exitForLackOfMemory(count * sizeof(T));
    return memory;
}

template <typename T>
struct ExitingAllocator {
    using value_type = T;
    ExitingAllocator() = default;
    template <typename U>
    explicit ExitingAllocator(const ExitingAllocator<U>&) {}
    T* allocate(std::size_t count) { return allocateOrExit<T>(count).release(); }
    void deallocate(T* memory, std::size_t) { FreeMemory{}(memory); }
    friend bool operator==(const ExitingAllocator&, const ExitingAllocator&) = default;
};

// The path of a table file.
using TablePath = std::basic_string<char, std::char_traits<char>, ExitingAllocator<char>>;

struct CacheBlock;

constexpr int CACHE_CHAINS = 32;
using CacheChains = std::array<CacheBlock*, CACHE_CHAINS>;

struct TablePart {
    TablePath fileName;                 // empty when the part is not registered
    File file;                          // opened by the cache on first use
    HeapObject<DecodeInfo> decodeInfo;  // for a compressed file only
};

struct TableSide {
    std::array<TablePart, MAX_TABLE_PARTS> parts;
    HeapObject<CacheChains> chainHeads;  // made when a file of the side is first registered
};

// The registry entry of a stored side; a symmetric class has only its white side.
TableSide& getTableSide(int id, Color side);

bool isTablebaseFileRegistered(int id, Color side, int part);

// True when any part of the side is registered.
bool isTablebaseSideRegistered(int id, Color side);

// The one work area for unpacking blocks; there is none while no compressed file was ever found.
DecodeBlock* getDecodeBlock();

// Forgets every registered file and registers those found through the path list: directory names
// separated by ',', ':' or ';', an empty name standing for the working directory. The first directory
// that holds a file wins. A file that is there but broken ends the program. Without a path list the
// registry is only emptied. The result is the largest number of men of a registered class, 0 for none.
int registerTablebases(std::optional<std::string_view> pathList);

}  // namespace ostrelin
