// Judgements on single moves and threats, by which the node search prunes, reduces and extends.
#pragma once

#include "board/position.h"

namespace ostrelin {

// Whether a pawn of `color` on the square would be passed.
bool isPassedPawnSquare(const Position& position, Square square, Color color);

// Whether the man on `square` is a pawn that would be passed on `target`.
bool isPassedPawnMove(Square square, Square target, const Position& position);

// With this many officer moves a side is taken not to be in zugzwang.
constexpr int AMPLE_MOBILITY = 6;

// The moves of the officers that are not pinned, counted until there are ample.
int countMobility(const Position& position, Color color);

// Whether the opponent's previous move made the threat possible.
bool threatConnects(Move previous, Move threat, const Position& position);

// Whether a quiet move takes the threatened man away, shields it or defends it, at no loss.
bool moveMeetsThreat(Move move, Move threat, const Position& position);

}  // namespace ostrelin
