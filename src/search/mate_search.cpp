#include "search/mate_search.h"

#include <algorithm>

#include "board/evasions.h"
#include "board/picker.h"
#include "search/root.h"
#include "search/steps.h"

namespace ostrelin {
namespace {

constexpr int noMate = 0;

// Depths are whole plies here. At depth 1 the attacker makes the last move, which must be a check.
void initializeMatePicker(Movelist& picker, SearchVariation& variation, int depth, Move hashMove,
                          bool inCheck) {
    const Position& position = variation.singlePosition;
    const HistoryTable& historyValue = variation.tables->history.historyValue;
    if (depth == 1)
        initializeCheckMovePicker(picker, position, historyValue);
    else
        initializeMovePicker(picker, position, variation.plyInfo[variation.ply], historyValue, hashMove,
                             inCheck);
    initializePlyInfo(variation);
}

// False, with nothing made, when the move is illegal or, as the attacker's last move, gives no check.
bool makeCandidateMove(SearchVariation& variation, Move move, int depth) {
    ++variation.nodeCount;
    if (!makeMoveIfLegal(variation, move)) return false;
    if (depth != 1 || isInCheck(variation)) return true;
    unmakeMove(variation);
    return false;
}

int searchMate(SearchVariation& variation, int alpha, int beta, int depth, PrincipalVariation& line) {
    const Position& position = variation.singlePosition;
    const bool inCheck = !activeKingIsSafe(position);
    const int alphaOrig = alpha;
    line.length = 0;
    if (isRepetition(variation)) return noMate;

    Move hashMove = NO_MOVE;
    if (const auto entry = getHashentry(*variation.hashtable, position.hashValue)) {
        hashMove = getUsableMove(position, entry->bestMove);
        if (!movesAreEqual(hashMove, NO_MOVE)) setSingleMove(line, hashMove);
        const int value = calculateEffectiveValue(entry->value, variation.ply);
        if (depth <= entry->draft && settlesWindow(entry->flag, value, alpha, beta)) return value;
    }

    inheritKillerMoves(variation);
    Movelist picker;
    PrincipalVariation childLine;
    initializeMatePicker(picker, variation, depth, hashMove, inCheck);
    int best = VALUE_MATED;
    Move bestMove = NO_MOVE;
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) {
        if (!makeCandidateMove(variation, move, depth)) continue;
        int value = noMate;
        if (depth == 1 && !hasCheckEscape(position))
            value = VALUE_MATE - variation.ply;  // the opponent is mated at this ply
        else if (depth > 1)
            value = -searchMate(variation, -beta, -alpha, depth - 1, childLine);
        unmakeMove(variation);

        if (value <= best) continue;
        best = value;
        appendPrincipalVariation(childLine, line, move);
        if (value > alpha) {
            alpha = value;
            bestMove = move;
            if (value >= beta) break;
        }
    }
    if (best == VALUE_MATED) best = getValueWithoutMoves(variation, inCheck);

    if (!movesAreEqual(bestMove, NO_MOVE) && moveIsQuiet(bestMove, position))
        rewardQuietMove(variation.tables->history, variation, bestMove, depth * depth);
    storeResult(variation, best, depth, bestMove, getHashFlag(best, alphaOrig, beta));
    return best;
}

// Each iteration lists the moves that mate within its length, so a shorter mate is listed again by
// every longer iteration. Within one iteration a move is listed once, though the last attacking move
// is picked from the captures and again from the checks. A list that is full takes no more; the
// search still reports the move.
void registerMate(SearchVariation& variation, Movelist& foundMoves, int iterationStart, Move move) {
    const bool listed = std::any_of(foundMoves.begin() + iterationStart, foundMoves.end(),
                                    [move](Move found) { return movesAreEqual(found, move); });
    if (!listed && foundMoves.numberOfMoves < MAX_MOVES) addMove(foundMoves, move);
    variation.bestMove = move;
    sendEvent(variation, SEARCH_EVENT_NEW_BEST_MOVE);
}

// Every root move gets the same null window just below the mate of this length, so that all the
// mating moves of a problem are found.
void searchMateRoot(SearchVariation& variation, int alpha, int beta, int depth, Movelist& foundMoves) {
    const bool inCheck = !activeKingIsSafe(variation.singlePosition);
    const int iterationStart = foundMoves.numberOfMoves;
    Movelist picker;
    PrincipalVariation childLine;
    initializeMatePicker(picker, variation, depth, NO_MOVE, inCheck);
    int best = VALUE_MATED;
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) {
        if (!makeCandidateMove(variation, move, depth)) continue;
        const int value = -searchMate(variation, -beta, -alpha, depth - 1, childLine);
        unmakeMove(variation);

        if (value < best) continue;
        best = value;
        variation.bestValue = value;
        setMoveValue(move, value);
        appendPrincipalVariation(childLine, variation.pv, move);
        if (value > alpha) registerMate(variation, foundMoves, iterationStart, move);
    }
}

}  // namespace

void searchForMates(SearchVariation& variation, Movelist& foundMoves, int numberOfMoves) {
    resetHashtable(*variation.hashtable);
    generateRootMoves(variation, foundMoves);
    if (foundMoves.numberOfMoves == 0) valueRootWithoutMoves(variation);
    variation.numberOfRootMoves = foundMoves.numberOfMoves;
    const Move firstMove = foundMoves.numberOfMoves > 0 ? foundMoves.moves[0] : NO_MOVE;
    variation.terminate = false;
    clearMoves(foundMoves);
    clearHistoryValues(variation.tables->history);

    for (int length = 1; length <= std::min(numberOfMoves, MAX_MATE_LENGTH); ++length) {
        variation.iteration = 2 * length - 1;
        searchMateRoot(variation, VALUE_MATE - 2 * length, VALUE_MATE + 1 - 2 * length, variation.iteration,
                       foundMoves);
    }
    if (foundMoves.numberOfMoves == 0 && !movesAreEqual(firstMove, NO_MOVE)) {
        variation.bestMove = packMoveValue(firstMove, noMate);
        variation.bestValue = noMate;
        setSingleMove(variation.pv, firstMove);
    }
    finishSearch(variation);
}

}  // namespace ostrelin
