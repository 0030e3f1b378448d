// Slider attacks looked up line by line, from one occupancy byte per rank, file and diagonal. It is
// slower than the magic tables but needs no magic, so they are built from it.
#pragma once

#include "ostrelin.h"

namespace ostrelin {

// 8 ranks, 8 files, 15 diagonals rising towards h8 and 15 falling towards h1.
using Obstacles = std::array<std::uint8_t, 46>;

// Needs the geometry tables.
void initializeObstacleTables();

Obstacles buildObstacles(Bitboard occupied);
void setObstacleSquare(Obstacles& obstacles, Square square);
void clearObstacleSquare(Obstacles& obstacles, Square square);

Bitboard getRookMovesByObstacles(Square square, const Obstacles& obstacles);
Bitboard getBishopMovesByObstacles(Square square, const Obstacles& obstacles);

}  // namespace ostrelin
