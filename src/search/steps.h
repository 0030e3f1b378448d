// The small steps that the node, quiescence and mate searches have in common.
#pragma once

#include "board/attackers.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "search/search_variation.h"

namespace ostrelin {

// Whether a node has an open window and may become part of the principal variation. The others only
// have to prove that they lie above or below a bound, and are searched with less care.
enum NodeType : bool { NON_PV_NODE, PV_NODE };

// Counts the node. False when the search must unwind; the values returned from then on mean nothing.
inline bool enterNode(SearchVariation& variation) {
    if (++variation.nodeCount % nodesPerClockReading == 0) watchClock(variation);
    if (variation.signals.stopRequest) variation.terminate = true;
    return !isStopped(variation);
}

// The record of the move that led to the current position.
inline const PlyInfo& getPreviousPly(const Variation& variation) {
    return variation.plyInfo[variation.ply - 1];
}

// As the parent found when it made its move.
inline bool isInCheck(const Variation& variation) {
    return getPreviousPly(variation).currentMoveIsCheck;
}

inline int evaluate(SearchVariation& variation, EvalInfo& info) {
    ThreadTables& tables = *variation.tables;
    return evaluate(variation.singlePosition, info, tables.pawnHashtable, tables.kingSafetyHashtable,
                    tables.evaluationCache);
}

inline int evaluate(SearchVariation& variation) {
    EvalInfo info;
    return evaluate(variation, info);
}

// Makes a pseudo-legal move and notes whether it checks. False, with nothing made, when it is illegal.
inline bool makeMoveIfLegal(Variation& variation, Move move) {
    if (makeMoveFast(variation, move) || !passiveKingIsSafe(variation.singlePosition)) {
        unmakeMove(variation);
        return false;
    }
    variation.plyInfo[variation.ply - 1].currentMoveIsCheck = !activeKingIsSafe(variation.singlePosition);
    return true;
}

// The child position reads the evaluation's caches soon after it is entered.
inline void prefetchEvaluationEntries(const SearchVariation& variation) {
    const ThreadTables& tables = *variation.tables;
    prefetchEvaluationEntries(variation.singlePosition, tables.pawnHashtable, tables.kingSafetyHashtable);
}

inline void updateLine(const SearchVariation& variation, PrincipalVariation& line, Move move,
                       const PrincipalVariation& childLine) {
    if (isReporting(variation)) appendPrincipalVariation(childLine, line, move);
}

// Mated, or stalemated.
inline int getValueWithoutMoves(const SearchVariation& variation, bool inCheck) {
    return inCheck ? VALUE_MATED + variation.ply : getDrawValue(variation);
}

// Narrows the window to the mates that are still possible at this ply; gives a value if it closes.
// In check the side to move may be mated right here, which no bound may hide.
inline std::optional<int> boundByMateDistance(const Variation& variation, bool inCheck, int& alpha,
                                              int& beta) {
    if (const int worst = VALUE_MATED + variation.ply; alpha < worst && !inCheck) {
        alpha = worst;
        if (alpha >= beta) return alpha;
    }
    if (const int best = VALUE_MATE + 1 - variation.ply; beta > best) {
        beta = best;
        if (alpha >= beta) return beta;
    }
    return std::nullopt;
}

// Another position with the same key may have left a move that cannot be played here.
inline Move getUsableMove(const Position& position, Move stored) {
    return !movesAreEqual(stored, NO_MOVE) && moveIsPseudoLegal(position, stored) ? stored : NO_MOVE;
}

inline void storeResult(SearchVariation& variation, int value, int draft, Move bestMove, HashFlag flag) {
    variation.newHashentries +=
        storeHashentry(*variation.hashtable, variation.singlePosition.hashValue,
                       calculateStoredValue(value, variation.ply), draft, bestMove, flag);
}

}  // namespace ostrelin
