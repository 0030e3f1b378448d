// The search for forced mates. It prunes and evaluates nothing, so what it finds is proven, and it
// heeds neither the clock nor a stop request.
#pragma once

#include "search/search_variation.h"

namespace ostrelin {

// The ply records hold no longer mate than this.
constexpr int MAX_MATE_LENGTH = 32;

// Looks for mates in 1, 2, ... `numberOfMoves` moves and lists, iteration by iteration, the first moves
// that mate within that many moves: a mate in 1 is listed once for each iteration. Without a
// mate the best move is the first legal one, with no mate value. The table is cleared first, and
// afterwards is of no use to a normal search: a 0 in it means "no mate", not "draw".
void searchForMates(SearchVariation& variation, Movelist& foundMoves, int numberOfMoves);

}  // namespace ostrelin
