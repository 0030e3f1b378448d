/*
 * Scores how far the weaker king has been driven in pawnless endings. needsMopUp decides whether
 * the term applies, and getMopUpValue combines a corner table, chosen by the stronger side's
 * pieces, with the distance between the kings.
 */
#include "evaluation/mop_up.h"

#include "board/geometry.h"
#include "evaluation/masks.h"
#include "evaluation/material.h"

namespace ostrelin {

namespace {

constexpr int cornerWeight = 15;
constexpr int kingDistanceWeight = 5;
// Equals the weight 5 times the largest king distance, 7, so the value never drops below zero.
constexpr int mopUpBase = 35;

// A bishop can only mate in a corner of its own square colour; with rooks or queens any corner will do.
const BySquare<int>& getCornerTable(const Position& position, Color strong) {
    const Bitboard bishops = getPieces(position, BISHOP, strong);
    if (hasOrthogonalSliders(position, strong) || bishops == 0) return kingToCorner;
    if ((bishops & lightSquares) == 0) return kingToDarkCorner;
    if ((bishops & darkSquares) == 0) return kingToLightCorner;
    return kingToCorner;
}

}  // namespace

bool needsMopUp(const Position& position, Color color) {
    // The weight must be strictly smaller, so at most one colour can qualify.
    return position.numPawns[WHITE] + position.numPawns[BLACK] == 0 && position.numPieces[color] <= 2 &&
           getPieceWeight(position, color) < getPieceWeight(position, opponent(color));
}

int getMopUpValue(const Position& position, Color color) {
    const Color strong = opponent(color);
    const Square king = position.kingSquare[color];
    const int kings = distance(king, position.kingSquare[strong]);
    return cornerWeight * getCornerTable(position, strong)[king] - kingDistanceWeight * kings + mopUpBase;
}

}  // namespace ostrelin
