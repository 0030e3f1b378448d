// Moves in standard algebraic notation, as people write them in game scores.
#pragma once

#include <string>

#include "board/position.h"

namespace ostrelin {

// Other pieces of the mover's code that could go to the same square; which of these stand on the
// mover's file and which on its rank.
constexpr int AMBIGUOUS = 1, SAME_FILE = 2, SAME_RANK = 4;

int getSanAmbiguity(const Position& position, Move move);

// "Nbd7", "exd8=Q+", "O-O-O#". A move that is not legal here is written as "(illegal move: e2-e5)".
std::string formatSanMove(const Position& position, Move move);

}  // namespace ostrelin
