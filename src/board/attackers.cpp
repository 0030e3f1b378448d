/*
 * Finds the slider that stands behind a square on its line, and the distance to the nearest man of
 * a kind. Both ray queries cut out the visible squares first and then share one test for which man
 * to report. Both distance queries try ever larger radii from 1 until one holds a target.
 */
#include "board/attackers.h"

namespace ostrelin {
namespace {

Piece getAttackerOnRay(const Position& position, Bitboard ray, Piece slider, Square fromSquare, bool any,
                       bool withoutQueens) {
    if (ray & position.piecesOfType[slider])
        return any || getKind(position.piece[fromSquare]) == QUEEN ? slider : NO_PIECE;
    // A ray ends at the first man it meets, so it never holds both the slider and the queen.
    const Piece queen = getPiece(QUEEN, getColor(slider));
    return any && !withoutQueens && (ray & position.piecesOfType[queen]) ? queen : NO_PIECE;
}

int getSmallestRadius(const auto& squaresWithin, Square centre, Bitboard targets) {
    int radius = 1;
    while (radius < std::ssize(squaresWithin) && !(squaresWithin[radius][centre] & targets)) ++radius;
    // With no such man on the board the loop runs out, and the table's size, 8 or 15, is the
    // answer.
    return radius;
}

}  // namespace

Piece getDiagonalAttacker(const Position& position, Color color, Square square, Square fromSquare, bool any,
                          bool bishopsOnly) {
    const Bitboard ray = getBishopRayAttacks(position, square, fromSquare);
    return getAttackerOnRay(position, ray, getPiece(BISHOP, color), fromSquare, any, bishopsOnly);
}

Piece getOrthogonalAttacker(const Position& position, Color color, Square square, Square fromSquare, bool any,
                            bool rooksOnly) {
    const Bitboard ray = getRookRayAttacks(position, square, fromSquare);
    return getAttackerOnRay(position, ray, getPiece(ROOK, color), fromSquare, any, rooksOnly);
}

int getMinimumDistance(const Position& position, Square square, Piece piece) {
    return getSmallestRadius(squaresWithinDistance, square, position.piecesOfType[piece]);
}

int getMinimumTaxiDistance(const Position& position, Square square, Piece piece) {
    return getSmallestRadius(squaresWithinTaxiDistance, square, position.piecesOfType[piece]);
}

}  // namespace ostrelin
