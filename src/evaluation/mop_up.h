// Driving a lone king to the edge: in pawnless endings the weaker side's king is pushed towards a
// corner where it can be mated, and the stronger king is pulled close to it.
#pragma once

#include "board/position.h"

namespace ostrelin {

// No pawns are left, the colour has at most one man besides its king, and less material than the other.
bool needsMopUp(const Position& position, Color color);

// The penalty of the weak colour's king: near the right corner and near the enemy king is worse.
int getMopUpValue(const Position& position, Color color);

}  // namespace ostrelin
