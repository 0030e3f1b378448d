// Which table files the probe may read. A list of directories is searched for the file of every class,
// side to move and part under the names it may have; each file found is checked once and remembered
// here, and the block cache opens it when a block of it is first needed.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/file.h"
#include "support/memory.h"
#include "tablebase/classes.h"
#include "tablebase/decoder.h"

namespace ostrelin {

struct CacheBlock;

constexpr int CACHE_CHAINS = 32;
using CacheChains = std::array<CacheBlock*, CACHE_CHAINS>;

struct TablePart {
    TablePath fileName;                      // empty when the part is not registered
    File file;                               // opened by the cache on first use
    std::unique_ptr<DecodeInfo> decodeInfo;  // for a compressed file only
};

struct TableSide {
    std::array<TablePart, MAX_TABLE_PARTS> parts;
    std::unique_ptr<CacheChains, FreeMemory> chainHeads;  // made when a file of the side is first registered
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
