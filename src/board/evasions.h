// The ways out of check: step aside, capture the checker, or stand in its way.
#pragma once

#include "board/movelist.h"

namespace ostrelin {

// The side to move must be in check. Moves of pinned men are listed too. The hash move comes first.
void generateEvasions(Movelist& list);

// Whether the side to move, which a move has just put in check, has a legal move.
bool hasCheckEscape(const Position& position);

// The men of `color` that can move to the empty square.
Bitboard getInterposingPieces(const Position& position, Square square, Color color);

}  // namespace ostrelin
