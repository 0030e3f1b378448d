// Static exchange evaluation: what a move wins or loses when both sides go on capturing on its target
// square, each with its least valuable man and each free to stop. Pins are ignored.
#pragma once

#include "board/position.h"

namespace ostrelin {

// For any move of the side to move, in basic values; at least VALUE_MATED.
int seeMove(const Position& position, Move move);

// The same for a capture by either side with the attackers of the target square given by colour; never
// below `floor`. The attackers that have not taken part are left in the sets.
int getStaticExchangeGain(const Position& position, Move move, ByColor<Bitboard>& attackers, int floor);

inline bool losesMaterial(const Position& position, Move move) {
    return seeMove(position, move) < 0;
}

}  // namespace ostrelin
