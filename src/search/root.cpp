#include "search/root.h"

#include "board/attackers.h"
#include "board/picker.h"
#include "search/node.h"
#include "search/time_budget.h"

namespace ostrelin {
namespace {

constexpr int aspirationWidth = 20;
constexpr int aspirationWidening = 10;
constexpr int aspirationFailures = 5;  // and then the window is open

constexpr int easyMoveMargin = 150;
constexpr int lastUnsettledIteration = 4;  // up to here a change of the best move means nothing

// When a solution of a test problem is taken for certain.
constexpr int decisiveValue = 20000;
constexpr int convincingValue = 25;
constexpr Milliseconds convincingTime = 3000;

// A root move while it is on the board.
struct RootMove {
    Move& entry;  // in the root list, with its value
    int depth;    // in half plies, for the position after it
    PrincipalVariation line;
};

template <NodeType type>
int searchRootMove(SearchVariation& variation, RootMove& move, int alpha, int beta) {
    return -searchNode<type>(variation, -beta, -alpha, move.depth, false, move.line);
}

// The first move to get a value is recorded even when a stop is waiting, or there would be nothing to
// play.
void registerNewBestMove(SearchVariation& variation, RootMove& move, int value) {
    if (isStopped(variation)) return;
    setMoveValue(move.entry, value);
    variation.bestValue = value;
    if (isReporting(variation)) appendPrincipalVariation(move.line, variation.pv, move.entry);
    variation.bestMove = move.entry;
    if (variation.iteration > lastUnsettledIteration && variation.currentRootMoveNumber > 1) {
        variation.easyMove = false;
        variation.bestMoveChange = true;
    }
    sendEvent(variation, SEARCH_EVENT_NEW_BEST_MOVE);
}

// A narrow window around the expected value is quick, and is moved and widened when the value falls
// outside it. Gives VALUE_MATED for a move that is no better than alpha.
int searchAspirationWindow(SearchVariation& variation, RootMove& move, int alpha, int centre) {
    int width = aspirationWidth;
    int low = std::max(centre - width, alpha);
    int high = std::min(centre + width, VALUE_MATE);
    for (int failures = 1;; ++failures) {
        const int value = searchRootMove<PV_NODE>(variation, move, low, high);
        if (value <= alpha) return VALUE_MATED;
        if (value >= high)
            registerNewBestMove(variation, move, value);
        else if (value > low)
            return value;

        if (failures == aspirationFailures) {
            low = VALUE_MATED;
            high = VALUE_MATE;
        } else {
            width += aspirationWidening;
            low = std::max(value - width, alpha);
            high = std::min(value + width, VALUE_MATE);
        }
    }
}

// The first move of an iteration gets a window around the value of the last one. A later move must
// beat alpha twice on a zero window before its exact value is sought.
int getRootMoveValue(SearchVariation& variation, RootMove& move, int best, int alpha) {
    if (variation.iteration == 1) return searchRootMove<PV_NODE>(variation, move, alpha, VALUE_MATE);
    if (best == VALUE_MATED)
        return searchAspirationWindow(variation, move, alpha, variation.previousIterationValue);

    int value = searchRootMove<NON_PV_NODE>(variation, move, alpha, alpha + 1);
    if (value <= alpha) return value;
    variation.signals.unstable = true;
    value = searchRootMove<PV_NODE>(variation, move, alpha, alpha + 1);
    return value <= alpha ? value : searchAspirationWindow(variation, move, alpha, value);
}

// Leaves the root moves sorted for the next iteration.
void searchIteration(SearchVariation& variation, Movelist& rootMoves) {
    const bool first = variation.iteration == 1;
    int best = VALUE_MATED;
    int alpha = VALUE_MATED;
    variation.bestMoveChange = false;
    for (int index = 0; Move & entry : rootMoves) setMoveValue(entry, VALUE_MATED - 1 - index++);
    variation.signals.unstable = false;
    variation.selDepth = variation.iteration;
    variation.currentRootMoveNumber = 1;

    for (Move& entry : rootMoves) {
        variation.currentRootMove = entry;
        makeMoveIfLegal(variation, entry);
        sendEvent(variation, SEARCH_EVENT_ROOT_MOVE);
        RootMove move = {entry, (variation.iteration - (isInCheck(variation) ? 0 : 1)) * ONE_PLY, {}};
        move.line.moves[0] = NO_MOVE;
        const int value = getRootMoveValue(variation, move, best, alpha);
        unmakeMove(variation);
        if (isStopped(variation)) break;

        if (value > best || first) setMoveValue(entry, value);
        if (value > best) {
            best = value;
            if (value > alpha) {
                if (!first) alpha = value;
                registerNewBestMove(variation, move, value);
                if (value >= VALUE_MATE && !first) break;
            }
        }
        variation.signals.unstable = best < variation.previousIterationValue - ALARMING_DROP;
        ++variation.currentRootMoveNumber;
    }
    sortMoves(rootMoves);
}

// After the first iteration. Every move has its exact value then, unless a stop cut the iteration short,
// and then the search ends anyway.
bool hasEasyMove(const Movelist& rootMoves) {
    if (rootMoves.numberOfMoves < 2) return rootMoves.numberOfMoves == 1;
    return getMoveValue(rootMoves.moves[0]) - getMoveValue(rootMoves.moves[1]) > easyMoveMargin;
}

// A ponder search goes on past its time, and only leaves word of it.
bool timeIsUsedUp(SearchVariation& variation, ValueRange& range, Milliseconds elapsed) {
    const Milliseconds budget = adjustTargetTime(variation, range, elapsed);
    if (variation.settings.timeLimit == 0 || elapsed < budget) return false;
    if (!variation.signals.ponderMode) return true;
    variation.signals.targetTimeReached = true;
    return false;
}

// `solvedCount` iterations in a row have ended on a solution.
bool solutionIsCertain(int solvedCount, int value, Milliseconds elapsed) {
    return (solvedCount >= 1 && value > decisiveValue) ||
           (solvedCount >= 2 && (value >= convincingValue || elapsed >= convincingTime));
}

void prepareSearch(SearchVariation& variation) {
    clearHistoryValues(variation.tables->history);
    initializeHistoryCounts(variation.tables->history);
    variation.previousIterationValue = VALUE_MATED;
    variation.bestMove = NO_MOVE;
    variation.tbHits = 0;
    variation.numPvLines = 0;
    variation.easyMove = false;
    variation.signals.targetTimeReached = false;
}

}  // namespace

void generateRootMoves(SearchVariation& variation, Movelist& rootMoves) {
    const Position& position = variation.singlePosition;
    PlyInfo& plyInfo = variation.plyInfo[variation.ply];
    plyInfo.killerMove1 = plyInfo.killerMove2 = NO_MOVE;

    Movelist picker;
    initializeMovePicker(picker, position, plyInfo, variation.tables->history.historyValue, NO_MOVE, false);
    initializeMovelist(rootMoves, position);
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;)
        if (moveIsLegal(position, move)) addMove(rootMoves, move);
    sortMoves(rootMoves);
}

void valueRootWithoutMoves(SearchVariation& variation) {
    variation.bestValue = getValueWithoutMoves(variation, !activeKingIsSafe(variation.singlePosition));
}

Move searchBestMove(SearchVariation& variation, const Movelist* solutions) {
    prepareSearch(variation);
    Movelist rootMoves;
    generateRootMoves(variation, rootMoves);
    if (rootMoves.numberOfMoves == 0) valueRootWithoutMoves(variation);
    initializePlyInfo(variation);
    variation.numberOfRootMoves = rootMoves.numberOfMoves;
    setMoveValue(variation.bestMove, VALUE_MATED);

    ValueRange range;
    int solvedCount = 0;
    std::uint64_t nodesNeeded = 0;
    for (variation.iteration = 1; variation.iteration <= MAX_DEPTH; ++variation.iteration) {
        searchIteration(variation, rootMoves);
        if (variation.iteration == 1) variation.easyMove = hasEasyMove(rootMoves);

        const int value = getMoveValue(variation.bestMove);
        const Milliseconds elapsed = getTimestamp() - variation.startTime;
        const bool timeIsUp = timeIsUsedUp(variation, range, elapsed);
        const bool solved = solutions && listContainsMove(*solutions, variation.bestMove);
        solvedCount = solved ? solvedCount + 1 : 0;
        if (solvedCount <= 1) nodesNeeded = variation.nodeCount;

        const int depth = variation.iteration;
        if (variation.terminate || timeIsUp || value <= VALUE_MATED + depth || value >= VALUE_MATE - depth ||
            depth == MAX_DEPTH || (solutions && solutionIsCertain(solvedCount, value, elapsed)))
            break;
    }

    variation.signals.targetTimeReached = true;
    incrementDate(*variation.hashtable);
    finishSearch(variation);
    variation.nodeCount = nodesNeeded;
    publishCounts(variation);
    return variation.bestMove;
}

}  // namespace ostrelin
