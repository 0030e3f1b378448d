// Facts about the empty board: distances, the moves of each piece, and the lines through two squares.
#pragma once

#include <algorithm>

#include "board/bitboard.h"

namespace ostrelin {

// ---- Distances ----

constexpr int fileDistance(Square a, Square b) {
    return std::max(getFile(a) - getFile(b), getFile(b) - getFile(a));
}

constexpr int rankDistance(Square a, Square b) {
    return std::max(getRank(a) - getRank(b), getRank(b) - getRank(a));
}

// In king moves.
constexpr int distance(Square a, Square b) {
    return std::max(fileDistance(a, b), rankDistance(a, b));
}

constexpr int taxiDistance(Square a, Square b) {
    return fileDistance(a, b) + rankDistance(a, b);
}

// The files from `a` to `b`, both included, in either order.
constexpr Bitboard fileRange(int a, int b) {
    return ((2U << std::max(a, b)) - (1U << std::min(a, b))) * getFileMask(FILE_A);
}

// The set of all squares that satisfy a condition; for building tables.
constexpr Bitboard getSquaresWhere(auto condition) {
    Bitboard set = 0;
    for (Square square : lowestFirst(allSquares))
        if (condition(square)) set |= squareBit(square);
    return set;
}

// ---- Tables ----

void initializeGeometry();

// Indexed by the distance, then the centre.
extern std::array<BySquare<Bitboard>, 8> squaresWithinDistance;
extern std::array<BySquare<Bitboard>, 15> squaresWithinTaxiDistance;

// Where a piece moves on an empty board; for pawns, where they capture.
extern ByPiece<BySquare<Bitboard>> pieceMoves;

extern BySquare<BySquare<Bitboard>> squaresBetween;
extern BySquare<BySquare<Bitboard>> squaresBehind;

// Strictly between; empty unless the squares share a rank, a file or a diagonal.
inline Bitboard getSquaresBetween(Square a, Square b) {
    return squaresBetween[a][b];
}

// The squares that `square` hides from `viewpoint`; empty unless the two share a line.
inline Bitboard getSquaresBehind(Square square, Square viewpoint) {
    return squaresBehind[square][viewpoint];
}

inline Bitboard getKingMoves(Square square) {
    return pieceMoves[KING][square];
}

inline Bitboard getKnightMoves(Square square) {
    return pieceMoves[KNIGHT][square];
}

inline Bitboard getPawnCaptures(Color color, Square square) {
    return pieceMoves[getPiece(PAWN, color)][square];
}

inline Bitboard getAttacksInSet(Piece piece, Square square, Bitboard set) {
    return pieceMoves[piece][square] & set;
}

// Where the men of `set` can be captured, or their lines to `square` be blocked.
Bitboard getInterceptionSquares(Square square, Bitboard set);

}  // namespace ostrelin
