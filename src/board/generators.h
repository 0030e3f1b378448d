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

}  // namespace ostrelin
