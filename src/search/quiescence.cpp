#include "search/quiescence.h"

#include "board/picker.h"
#include "board/piece_values.h"

namespace ostrelin {
namespace {

// Added to the largest positional swing that the evaluation foresees.
constexpr int deltaMargin = 50;

// Moves that may be worth far more than the material they win: a queen is at stake, or a pawn nears
// promotion.
bool isNeverDeltaPruned(const Position& position, Move move) {
    const bool reachesSeventhRank = getKind(getMovingPiece(position, move)) == PAWN &&
                                    getRelativeRank(getToSquare(move), position.activeColor) == RANK_7;
    return getKind(getVictim(position, move)) == QUEEN || getPromotionPiece(move) == QUEEN ||
           reachesSeventhRank;
}

// What the move gains beyond the man on its target square.
int getExtraGain(const Position& position, Move move) {
    const Piece promotion = getPromotionPiece(move);
    int gain = promotion == NO_PIECE ? 0 : basicValue[promotion] - basicValue[PAWN];
    if (isEnPassant(position, move)) gain += basicValue[PAWN];
    return gain;
}

}  // namespace

template <NodeType type>
int searchQuiescence(SearchVariation& variation, int alpha, int beta, int qsDepth, PrincipalVariation& line) {
    const Position& position = variation.singlePosition;
    line.length = 0;
    if (!enterNode(variation)) return 0;
    if (isRepetition(variation)) return getDrawValue(variation);

    // Out of check the side to move may stand pat rather than capture.
    const bool inCheck = isInCheck(variation);
    int best = VALUE_MATED;
    int standPat = 0;
    int positionalMargin = 0;
    if (!inCheck) {
        EvalInfo info;
        standPat = best = evaluate(variation, info);
        positionalMargin = info.positionalMargin[position.activeColor];
        if (standPat > alpha) {
            alpha = standPat;
            if (standPat >= beta) return standPat;
        }
    }
    if (variation.ply >= MAX_DEPTH) return evaluate(variation);
    if (auto value = boundByMateDistance(variation, inCheck, alpha, beta)) return *value;

    Movelist picker;
    PrincipalVariation childLine;
    initializeQuiescenceMovePicker(picker, position, variation.tables->history.historyValue, qsDepth,
                                   inCheck);
    initializePlyInfo(variation);
    const int childQsDepth = inCheck ? qsDepth : qsDepth - 2;
    for (Move move; (move = getNextMove(picker)) != NO_MOVE;) {
        // Delta pruning: a capture that cannot reach alpha even with the largest positional gain is not
        // searched, unless it checks.
        if (type == NON_PV_NODE && !inCheck) {
            int hope = standPat + positionalMargin + basicValue[getVictim(position, move)] + deltaMargin;
            if (hope < alpha && !isNeverDeltaPruned(position, move)) {
                hope += getExtraGain(position, move);
                if (hope < alpha && !givesCheck(move, position)) {
                    best = std::max(best, hope);
                    continue;
                }
            }
        }

        if (!makeMoveIfLegal(variation, move)) continue;
        prefetchEvaluationEntries(variation);
        const int value = -searchQuiescence<type>(variation, -beta, -alpha, childQsDepth, childLine);
        unmakeMove(variation);
        if (isStopped(variation)) return 0;

        if (value <= best) continue;
        best = value;
        updateLine(variation, line, move, childLine);
        if (value > alpha) {
            alpha = value;
            if (value >= beta) return value;
        }
    }
    return best == VALUE_MATED ? VALUE_MATED + variation.ply : best;
}

template int searchQuiescence<NON_PV_NODE>(SearchVariation&, int, int, int, PrincipalVariation&);
template int searchQuiescence<PV_NODE>(SearchVariation&, int, int, int, PrincipalVariation&);

}  // namespace ostrelin
