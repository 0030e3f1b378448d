// The alpha-beta search below the root, with its pruning, reductions and extensions.
#pragma once

#include "search/steps.h"

namespace ostrelin {

// Depth is counted in half plies, so that a move can be extended by half a ply.
constexpr int ONE_PLY = 2;

// How much passing must lose, in centipawns, for a node to count as threatened.
constexpr int DEFAULT_THREAT_LIMIT = 90;
extern int threatLimit;

// The value of the current position for the side to move. `reducedMove` tells that the move that led
// here is being searched less deeply than its due.
template <NodeType type>
int searchNode(SearchVariation& variation, int alpha, int beta, int depth, bool reducedMove,
               PrincipalVariation& line);

}  // namespace ostrelin
