// What the rest of the program sees of the endgame tables: they are set up from a list of directories,
// and a position of at most four men besides the kings is turned into its exact value, on the scale of
// the search, when a registered table holds it. Any number of search threads may probe at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/position.h"
#include "tablebase/cache.h"

namespace ostrelin {

// The answer when no table knows the position.
constexpr int TABLEBASE_NO_VALUE = 0x8000;

// At start-up: registers the tables of the path list, when there is one.
int initializeModuleTablebase(const std::optional<std::string>& pathList);

// Registers the tables found through the path list and gives them a fresh cache of 4 MB, replacing
// whatever was registered before. 0 when tables were found, else -1. Must not overlap a search.
int initializeTablebases(std::string_view pathList);

// Set by the last registration that found tables.
bool areTablebasesAvailable();

// TABLEBASE_NO_VALUE, 0 for a draw, 30001 - 2n for a win in n moves and -30000 + 2k for a loss in k
// moves, for the side to move.
int probeTablebase(const Position& position);

// The stored value of an entry: 0 a draw, 1..32766 a win in 32767 - v moves, -32766..-1 a loss in
// v + 32766 moves, or TABLEBASE_BROKEN.
int readTablebaseValue(int id, Color side, std::uint64_t index);

// A win in n moves for n > 0, a loss in -n moves otherwise.
constexpr int mateDistanceToScore(int moves) {
    return moves > 0 ? VALUE_MATE + 1 - 2 * moves : VALUE_MATED - 2 * moves;
}

}  // namespace ostrelin
