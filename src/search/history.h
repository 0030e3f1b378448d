// What a thread has learnt about quiet moves during the current search.
#pragma once

#include <span>

#include "board/movelist.h"

namespace ostrelin {

// All three are indexed by getHistoryIndex().
struct History {
    HistoryTable historyValue;      // how often and how deep the move was best; orders the moves
    HistoryTable historyTried;      // how often it was searched in a node that failed high
    HistoryTable historySucceeded;  // how often it was the move that did
};

void clearHistoryValues(History& history);
void initializeHistoryCounts(History& history);
void ageHistory(History& history);
void shrinkHistoryCounts(History& history);

void registerKillerMove(PlyInfo& plyInfo, Move killer);

// Fetches the killers of the same side's previous turn into the current ply's record.
inline void inheritKillerMoves(Variation& variation) {
    PlyInfo& plyInfo = variation.plyInfo[variation.ply];
    const bool hasTurnBefore = variation.ply >= 2;
    plyInfo.killerMove3 = hasTurnBefore ? variation.plyInfo[variation.ply - 2].killerMove1 : NO_MOVE;
    plyInfo.killerMove4 = hasTurnBefore ? variation.plyInfo[variation.ply - 2].killerMove2 : NO_MOVE;
}

// For a quiet move that was best in the current position: it gains `bonus` and becomes a killer.
void rewardQuietMove(History& history, Variation& variation, Move move, int bonus);

// For a node that a quiet move cut off; both are given by their history indices.
void countCutoff(History& history, std::span<const std::uint16_t> tried, int succeeded);

inline int getSuccessPercentage(const History& history, int index) {
    return history.historySucceeded[index] * 100 / history.historyTried[index];
}

}  // namespace ostrelin
