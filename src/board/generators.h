// The generators that fill a move list, one for each stage of the picker. Their moves are pseudo-legal,
// and they leave out the hash move and the killers that the picker has already offered. The order in
// which they visit squares breaks ties between moves, and so shapes the search tree.
#pragma once

#include "board/movelist.h"

namespace ostrelin {

// Captures and queen promotions; under-promotions go to the deferred list. Records the move sets of the
// officers and the king.
void generateCaptures(Movelist& list);

// The same without recording anything.
void generateCapturesOnly(Movelist& list);

// These two work on the move sets that generateCaptures() has recorded. Checking captures, where
// wanted, are those of the officers and the king.
void generateQuietMoves(Movelist& list);
void generateChecks(Movelist& list, bool withCaptures);

void generateSeventhRankPushes(Movelist& list);

// The captures of the man on `from`, each placed by its value in the main list.
void insertCaptures(Movelist& list, const Position& position, Square from, Bitboard targets);

// The four promotions of the pawn on `from` onto each target: the queen's by value in the main list,
// the others after the deferred moves.
void insertPromotions(Movelist& list, Square from, Bitboard targets);

// The squares of the set as the quiet moves visit their targets: the four groups of two ranks from rank 1
// up, and within each group from the highest square down. Returns their number.
int getSquareList(Bitboard set, std::array<Square, 64>& squares);

}  // namespace ostrelin
