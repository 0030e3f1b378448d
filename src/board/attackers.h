// Who attacks what in a position: checks, pins, batteries and the nearest man of a kind.
#pragma once

#include "board/attacks.h"
#include "board/position.h"

namespace ostrelin {

// The sliders of `color` that see the square through `occupied`.
inline Bitboard getSlidingAttackers(const Position& position, Square square, Color color, Bitboard occupied) {
    return (getRookMoves(square, occupied) & getOrthogonalSliders(position, color)) |
           (getBishopMoves(square, occupied) & getDiagonalSliders(position, color));
}

// The men of `color` that attack the square; sliders are blocked by `occupied`, not by the board.
inline Bitboard getDirectAttackers(const Position& position, Square square, Color color, Bitboard occupied) {
    return getSlidingAttackers(position, square, color, occupied) |
           (getKnightMoves(square) & getPieces(position, KNIGHT, color)) |
           (getPawnCaptures(opponent(color), square) & getPieces(position, PAWN, color)) |
           (getKingMoves(square) & getPieces(position, KING, color));
}

// The men that attack the king of `color`.
inline Bitboard getCheckers(const Position& position, Color color) {
    return getDirectAttackers(position, position.kingSquare[color], opponent(color), position.allPieces);
}

// The side to move is not in check.
inline bool activeKingIsSafe(const Position& position) {
    return getCheckers(position, position.activeColor) == 0;
}

// The move that led here did not leave its own king in check.
inline bool passiveKingIsSafe(const Position& position) {
    return getCheckers(position, opponent(position.activeColor)) == 0;
}

// The men of either colour that stand alone between a slider of `color` and the enemy king.
inline Bitboard getLoneBlockers(const Position& position, Color color) {
    const Square king = position.kingSquare[opponent(color)];
    const Bitboard sliders = getAttacksInSet(ROOK, king, getOrthogonalSliders(position, color)) |
                             getAttacksInSet(BISHOP, king, getDiagonalSliders(position, color));
    Bitboard blockers = 0;
    for (Square slider : lowestFirst(sliders)) {
        const Bitboard between = getSquaresBetween(slider, king) & position.allPieces;
        if (!hasSeveralSquares(between)) blockers |= between;
    }
    return blockers;
}

// The enemy men that the sliders of `color` pin to their king.
inline Bitboard getPinnedPieces(const Position& position, Color color) {
    return getLoneBlockers(position, color) & position.piecesOfColor[opponent(color)];
}

// What a rook on `square` sees on the side that faces away from `target`.
inline Bitboard getRookRayAttacks(const Position& position, Square square, Square target) {
    return getRookMoves(square, position.allPieces) & getSquaresBehind(square, target);
}

inline Bitboard getBishopRayAttacks(const Position& position, Square square, Square target) {
    return getBishopMoves(square, position.allPieces) & getSquaresBehind(square, target);
}

// The slider of `color` that stands next behind `square` as seen from `fromSquare`, or NO_PIECE.
// Without `any` it counts only when it is a bishop and the man on `fromSquare` a queen.
Piece getDiagonalAttacker(const Position& position, Color color, Square square, Square fromSquare, bool any,
                          bool bishopsOnly);

// The same along ranks and files, with a rook in place of the bishop.
Piece getOrthogonalAttacker(const Position& position, Color color, Square square, Square fromSquare, bool any,
                            bool rooksOnly);

// The distance to the nearest such piece: at least 1, and 8 when there is none.
int getMinimumDistance(const Position& position, Square square, Piece piece);

// Likewise, and 15 when there is none.
int getMinimumTaxiDistance(const Position& position, Square square, Piece piece);

}  // namespace ostrelin
