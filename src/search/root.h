// The root of the search: iterative deepening over the legal moves, until time, a mate or the front end
// ends it.
#pragma once

#include "search/search_variation.h"

namespace ostrelin {

// The legal moves in the order in which the picker offers them, the most promising first.
void generateRootMoves(SearchVariation& variation, Movelist& rootMoves);

// A root without a legal move is not searched: the rules give its value, mated or a stalemate.
void valueRootWithoutMoves(SearchVariation& variation);

// Returns the best move with its value; NO_MOVE when there is no legal move. Given the `solutions` of
// a test problem, it stops once it is sure of one and counts only the nodes that it took to find it.
Move searchBestMove(SearchVariation& variation, const Movelist* solutions);

}  // namespace ostrelin
