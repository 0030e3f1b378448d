// The test suite of "-t": every game of a PGN file is a problem. Its FEN tag gives the position, its
// first move and the variations of that move give the solutions, and a mate marker such as "[#3]" in
// its White tag asks for every mate in at most that many moves. Each problem is searched in turn, and
// a summary tells how many were solved and which were not.
#pragma once

#include <string>
#include <string_view>

#include "frontend/pgn/game.h"
#include "search/threads.h"

namespace ostrelin {

// The longest that a problem is searched.
constexpr Milliseconds TEST_SEARCH_TIME = 60000;

// 0 after the summary, -1 after a "###" line when the file cannot be read, holds text but no game, or a
// game in it can no longer be read where it was found.
int processTestsuite(const std::string& path, bool evaluationOnly);

// The number after "[#" in the White tag, 0 for a best-move problem.
int getMateLength(const PgnGame& game);

// The first move and its alternatives, each once.
void collectSolutions(const PgnGame& game, Movelist& solutions);

// Whether the search found a solution; whether the moves that the mate search found are the solutions,
// each counted once.
bool checkBestMoveSolved(SearchTask& task);
bool checkMateSolved(SearchTask& task);

// "3: 00:00:01 1. e4 e5 (0.25) 12,345", the value from white's point of view.
void printVariationLine(int iteration, Milliseconds elapsed, std::string_view moveText, int value,
                        std::uint64_t nodes, Color sideToMove);

// The start of the principal variation as PGN move text.
std::string formatPvMoveText(const SearchVariation& variation);

}  // namespace ostrelin
