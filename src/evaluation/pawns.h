// The pawn structure: the sets that every other term reads (passed pawns, pawn attacks, holes, ...),
// the value of doubled, weak, candidate and connected pawns, and the per-thread cache that keeps both
// per pawn configuration.
#pragma once

#include "board/position.h"
#include "evaluation/eval_info.h"

namespace ostrelin {

// Fills the pawn sets of the record from the two pawn sets of the position.
void analyzePawns(const Position& position, EvalInfo& info);

// Adds the value of the structure; needs a fresh analyzePawns on the same record.
void evaluatePawnStructure(const Position& position, EvalInfo& info);

// Pawns that cannot advance because a man stands in front of them.
void evaluatePawnBlockage(const Position& position, EvalInfo& info);

// Sets the cached pawn fields of the record and adds the structure's value, from the table when it knows
// the pawn key, else by analysing and then storing the result in the key's slot.
void lookUpPawnStructure(const Position& position, EvalInfo& info, PawnHashtable& table);

// No enemy pawn can ever attack the square, not even after one safe step.
inline bool squareIsSafeFromPawns(const EvalInfo& info, Color color, Square square) {
    return !testSquare(info.pawnAttackReach[opponent(color)], square);
}

}  // namespace ostrelin
