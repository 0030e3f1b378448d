/*
 * Updates the quiet-move statistics and killers after a node, halving a table before its 16-bit
 * entries can overflow.
 */
#include "search/history.h"

#include <utility>

namespace ostrelin {
namespace {

// A table is halved when an entry gets this far, so recent results weigh most.
constexpr int historyLimit = 16384;

// Rounds up, so a count of 1 stays 1 and the tried counts never become a zero divisor in
// getSuccessPercentage().
void halve(HistoryTable& table) {
    for (std::uint16_t& entry : table) entry = (entry + 1) >> 1;
}

}  // namespace

void clearHistoryValues(History& history) {
    history.historyValue.fill(0);
}

void initializeHistoryCounts(History& history) {
    history.historyTried.fill(1);
    history.historySucceeded.fill(1);
}

void ageHistory(History& history) {
    halve(history.historyValue);
}

void shrinkHistoryCounts(History& history) {
    halve(history.historyTried);
    halve(history.historySucceeded);
}

// Compares the whole word, value included. A repeated first killer changes nothing, so it cannot
// fill both slots.
void registerKillerMove(PlyInfo& plyInfo, Move killer) {
    if (killer != plyInfo.killerMove1) plyInfo.killerMove2 = std::exchange(plyInfo.killerMove1, killer);
}

void rewardQuietMove(History& history, Variation& variation, Move move, int bonus) {
    const Position& position = variation.singlePosition;
    if ((history.historyValue[getHistoryIndex(move, position)] += bonus) > historyLimit) ageHistory(history);
    registerKillerMove(variation.plyInfo[variation.ply], packMoveValue(move, getMovingPiece(position, move)));
}

// `succeeded` should also be among `tried`: its own count has no limit check and relies on the
// tried count to trigger the halving.
void countCutoff(History& history, std::span<const std::uint16_t> tried, int succeeded) {
    for (int index : tried)
        if (++history.historyTried[index] >= historyLimit) shrinkHistoryCounts(history);
    ++history.historySucceeded[succeeded];
}

}  // namespace ostrelin
