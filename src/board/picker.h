// The staged move picker. Most nodes are cut off after a move or two, so it hands out the likeliest
// moves first and generates each stage only when the one before is used up.
#pragma once

#include "board/movelist.h"

namespace ostrelin {

// All moves. `hashMove` must be pseudo-legal or NO_MOVE.
void initializeMovePicker(Movelist& list, const Position& position, const PlyInfo& plyInfo,
                          const HistoryTable& historyValue, Move hashMove, bool inCheck);

// Like the above, but of the quiet moves only killers, checks and pushes to the seventh rank.
void initializeTacticalMovePicker(Movelist& list, const Position& position, const PlyInfo& plyInfo,
                                  const HistoryTable& historyValue, Move hashMove, bool inCheck);

// Captures that lose nothing, and such checks too while `qsDepth` is not negative.
void initializeQuiescenceMovePicker(Movelist& list, const Position& position,
                                    const HistoryTable& historyValue, int qsDepth, bool inCheck);

// Every move that can give check, among others; some come twice.
void initializeCheckMovePicker(Movelist& list, const Position& position, const HistoryTable& historyValue);

// The next pseudo-legal move with its ordering value, or NO_MOVE, after which it must not be asked again.
Move getNextMove(Movelist& list);

// Fills a plain list with the legal moves, in the order of a picker that has no history.
void generateLegalMoves(Movelist& list, const Position& position);

}  // namespace ostrelin
