/*
 * Hands out moves stage by stage. An initializer points the list at one of the stage arrays and
 * may add the hash move; getNextMove then empties the current list and lets enterNextStage refill
 * it. Captures that lose material are put aside on the way and come back only if the array has
 * STAGE_BAD_CAPTURES. The list keeps pointers to the history table and the ply info, so both must
 * outlive it.
 */
#include "board/picker.h"

#include "board/evasions.h"
#include "board/exchange.h"
#include "board/generators.h"
#include "board/legality.h"
#include "board/piece_values.h"

namespace ostrelin {
namespace {

// clang-format off
constexpr Stage STAGE_LIST_MAIN[] =
    {STAGE_LISTED, STAGE_CAPTURES, STAGE_KILLERS, STAGE_QUIET_MOVES, STAGE_BAD_CAPTURES, STAGE_END};
// No stage for bad captures is needed here, because isHeldBack holds nothing back among evasions.
constexpr Stage STAGE_LIST_EVASIONS[] =
    {STAGE_LISTED, STAGE_EVASIONS, STAGE_END};
// Without STAGE_BAD_CAPTURES, the moves held back in this list and the next are dropped for good.
constexpr Stage STAGE_LIST_QUIESCENCE[] =
    {STAGE_LISTED, STAGE_CAPTURES, STAGE_QUIET_CHECKS, STAGE_END};
constexpr Stage STAGE_LIST_QUIESCENCE_CAPTURES[] =
    {STAGE_LISTED, STAGE_CAPTURES_ONLY, STAGE_END};
constexpr Stage STAGE_LIST_TACTICAL[] =
    {STAGE_LISTED, STAGE_CAPTURES, STAGE_KILLERS, STAGE_CHECKS, STAGE_PAWN_PUSHES, STAGE_BAD_CAPTURES, STAGE_END};
// The deferred moves come too, since an under-promotion or a queen that could be taken may mate.
constexpr Stage STAGE_LIST_CHECKS[] =
    {STAGE_LISTED, STAGE_CAPTURES, STAGE_CHECKS, STAGE_BAD_CAPTURES, STAGE_END};
// clang-format on

void startPicker(Movelist& list, const Position& position, const HistoryTable& historyValue,
                 const Stage* stages) {
    // The pointer starts on STAGE_LISTED, which stands for the moves added before any generator
    // runs.
    initializeMovelist(list, position);
    list.historyValue = &historyValue;
    list.currentStage = stages;
}

// In check the hash move is not listed beforehand: the evasion stage moves it to the front.
void addHints(Movelist& list, const PlyInfo& plyInfo, Move hashMove, bool inCheck) {
    list.plyInfo = &plyInfo;
    list.hashMove = hashMove;
    if (!inCheck && hashMove != NO_MOVE) addMove(list, hashMove);
}

// A killer comes from another position, so it is tested afresh: the piece it carries must still
// stand on its starting square, and the move must still be quiet and pseudo-legal. The hash move
// is skipped because it was handed out already.
void offerKiller(Movelist& list, Move killer, int value) {
    const Position& position = *list.position;
    if (getMovingPiece(position, killer) == getMoveValue(killer) && moveIsQuiet(killer, position) &&
        !movesAreEqual(killer, list.hashMove) && moveIsPseudoLegal(position, killer)) {
        // Stored before addMove, while numberOfMoves is still the index of the slot that the move
        // is about to take.
        list.offeredKillers[list.numberOfMoves] = killer;
        // The ordering value replaces the piece that the killer carried.
        addMove(list, packMoveValue(killer, value));
    }
}

void offerKillers(Movelist& list) {
    clearMoves(list);
    offerKiller(list, list.plyInfo->killerMove1, 4);
    offerKiller(list, list.plyInfo->killerMove2, 3);
    // The older killers are tried only when neither of the first two was accepted.
    if (list.numberOfMoves > 0) return;
    offerKiller(list, list.plyInfo->killerMove3, 2);
    offerKiller(list, list.plyInfo->killerMove4, 1);
}

void offerBadCaptures(Movelist& list) {
    clearMoves(list);
    for (int index = 0; index < list.numberOfBadCaptures; ++index) addMove(list, list.badCaptures[index]);
}

// False when there is none.
bool enterNextStage(Movelist& list) {
    // The step comes before the read, so STAGE_LISTED is passed over at the first call. Once
    // STAGE_END is reached, another call would step beyond the array.
    switch (*++list.currentStage) {
        case STAGE_CAPTURES: generateCaptures(list); break;
        case STAGE_CAPTURES_ONLY: generateCapturesOnly(list); break;
        case STAGE_KILLERS: offerKillers(list); break;
        case STAGE_QUIET_MOVES: generateQuietMoves(list); break;
        case STAGE_BAD_CAPTURES: offerBadCaptures(list); break;
        case STAGE_EVASIONS: generateEvasions(list); break;
        case STAGE_CHECKS: generateChecks(list, true); break;
        case STAGE_QUIET_CHECKS: generateChecks(list, false); break;
        case STAGE_PAWN_PUSHES: generateSeventhRankPushes(list); break;
        case STAGE_LISTED:
        case STAGE_END: return false;
    }
    return true;
}

bool isHeldBack(const Movelist& list, Move move) {
    const Stage stage = *list.currentStage;
    // The hash move, killers and deferred moves pass unexamined. Holding back in
    // STAGE_BAD_CAPTURES would defer the same moves again.
    if (stage != STAGE_CAPTURES && stage != STAGE_CAPTURES_ONLY && stage != STAGE_QUIET_CHECKS) return false;
    const Position& position = *list.position;
    // The comparison spares the exchange calculation when the victim is worth at least as much as
    // the taker. With the default values rook takes pawn (90 < 520) is calculated, while bishop
    // takes knight (350 against 350) is not.
    return basicValue[getVictim(position, move)] < basicValue[getMovingPiece(position, move)] &&
           losesMaterial(position, move);
}

}  // namespace

void initializeMovePicker(Movelist& list, const Position& position, const PlyInfo& plyInfo,
                          const HistoryTable& historyValue, Move hashMove, bool inCheck) {
    startPicker(list, position, historyValue, inCheck ? STAGE_LIST_EVASIONS : STAGE_LIST_MAIN);
    addHints(list, plyInfo, hashMove, inCheck);
}

void initializeTacticalMovePicker(Movelist& list, const Position& position, const PlyInfo& plyInfo,
                                  const HistoryTable& historyValue, Move hashMove, bool inCheck) {
    // In check all evasions are offered, not just the tactical ones.
    startPicker(list, position, historyValue, inCheck ? STAGE_LIST_EVASIONS : STAGE_LIST_TACTICAL);
    addHints(list, plyInfo, hashMove, inCheck);
}

void initializeQuiescenceMovePicker(Movelist& list, const Position& position,
                                    const HistoryTable& historyValue, int qsDepth, bool inCheck) {
    // In check this choice is ignored and qsDepth has no effect.
    const Stage* stages = qsDepth >= 0 ? STAGE_LIST_QUIESCENCE : STAGE_LIST_QUIESCENCE_CAPTURES;
    startPicker(list, position, historyValue, inCheck ? STAGE_LIST_EVASIONS : stages);
}

void initializeCheckMovePicker(Movelist& list, const Position& position, const HistoryTable& historyValue) {
    startPicker(list, position, historyValue, STAGE_LIST_CHECKS);
}

Move getNextMove(Movelist& list) {
    // The loop goes on through stages that yield nothing or whose moves are all held back.
    do {
        while (list.nextMove < list.numberOfMoves) {
            const Move move = list.moves[list.nextMove++];
            if (!isHeldBack(list, move)) return move;
            deferMove(list, move);
        }
    } while (enterNextStage(list));
    return NO_MOVE;
}

void generateLegalMoves(Movelist& list, const Position& position) {
    static constexpr PlyInfo noKillers;
    static constexpr HistoryTable noHistory{};
    Movelist picker;
    // The main stages serve even when the side to move is in check, since moveIsLegal filters the
    // result below. A second list is needed because the picker's own moves are replaced at each
    // stage.
    initializeMovePicker(picker, position, noKillers, noHistory, NO_MOVE, false);

    initializeMovelist(list, position);
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;)
        if (moveIsLegal(position, move)) addMove(list, move);
}

}  // namespace ostrelin
