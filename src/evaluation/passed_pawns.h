// Passed pawns: their rank, the race of the two kings, a free and safe path, support, and the pawn that a
// bare king can no longer catch.
#pragma once

#include "board/position.h"
#include "evaluation/eval_info.h"

namespace ostrelin {

// Needs the pawn sets and the complete attack sets of both colours, queens included.
void evaluatePassedPawns(const Position& position, EvalInfo& info);

template <Color us>
void evaluatePassedPawn(const Position& position, EvalInfo& info, Square pawn);

// a + (b - a) weighed by how far the pawn has come.
int interpolateByRank(int a, int b, int rank);

// The colour's king walks the pawn in to promotion.
bool kingSupportsPawn(const Position& position, Square pawn, Color color);

}  // namespace ostrelin
