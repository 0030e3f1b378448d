// The terms of the knights, bishops, rooks and queens: mobility, outposts, threats, lines to the enemy
// king and what is particular to each kind. On the way they gather each colour's attacks and its
// attack on the enemy king, which king safety and the passed pawns read afterwards.
#pragma once

#include "board/position.h"
#include "evaluation/eval_info.h"

namespace ostrelin {

// Needs the pawn fields of the record and the driver's set-up of the attack fields.
void evaluatePieces(const Position& position, EvalInfo& evalInfo);

// The piece terms of one kind and colour for the man on `square`.
template <Color us>
void evaluateRook(const Position& position, EvalInfo& evalInfo, Square square);
template <Color us>
void evaluateBishop(const Position& position, EvalInfo& evalInfo, Square square);
template <Color us>
void evaluateKnight(const Position& position, EvalInfo& evalInfo, Square square);
template <Color us>
void evaluateQueen(const Position& position, EvalInfo& evalInfo, Square square);

// Bishops shut in by enemy pawns at the edge, or by their own pawns at home.
template <Color us>
void evaluateTrappedBishops(const Position& position, EvalInfo& evalInfo);

// The king distance when the king stands on a rank ahead of the pawn as `color` counts ranks, otherwise
// only the file distance.
int getKingPawnDistance(Square square, Color color, Square pawn);

}  // namespace ostrelin
