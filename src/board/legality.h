// Questions about a single move that has not been made yet.
#pragma once

#include "board/position.h"

namespace ostrelin {

// Whether the generators could produce this move here. Any 16 bits may be asked about.
bool moveIsPseudoLegal(const Position& position, Move move);

bool moveIsLegal(const Position& position, Move move);

// For a pseudo-legal move.
bool givesCheck(Move move, const Position& position);

}  // namespace ostrelin
