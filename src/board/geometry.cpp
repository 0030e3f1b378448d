/*
 * Fills the tables of empty-board facts, one square at a time, from initializeGeometry(). The line
 * tables are only ORed into, so they rely on the zeros of static storage. Until this has run,
 * lookups give empty sets.
 */
#include "board/geometry.h"

namespace ostrelin {

std::array<BySquare<Bitboard>, 8> squaresWithinDistance;
std::array<BySquare<Bitboard>, 15> squaresWithinTaxiDistance;
ByPiece<BySquare<Bitboard>> pieceMoves;
BySquare<BySquare<Bitboard>> squaresBetween;
BySquare<BySquare<Bitboard>> squaresBehind;

namespace {

void initializeSurroundings(Square centre) {
    for (int limit = 0; limit < std::ssize(squaresWithinDistance); ++limit)
        squaresWithinDistance[limit][centre] =
            getSquaresWhere([=](Square square) { return distance(centre, square) <= limit; });
    for (int limit = 0; limit < std::ssize(squaresWithinTaxiDistance); ++limit)
        squaresWithinTaxiDistance[limit][centre] =
            getSquaresWhere([=](Square square) { return taxiDistance(centre, square) <= limit; });
}

void initializePieceMoves(Square from) {
    const Bitboard origin = squareBit(from);
    // The square lies on both its file and its rank, so the exclusive or drops it.
    const Bitboard lines = getFileMask(getFile(from)) ^ getRankMask(getRank(from));
    const Bitboard diagonals =
        origin ^ getSquaresWhere([=](Square to) { return fileDistance(from, to) == rankDistance(from, to); });
    // A product of 2 means one file and two ranks, or the reverse.
    const Bitboard jumps =
        getSquaresWhere([=](Square to) { return fileDistance(from, to) * rankDistance(from, to) == 2; });

    for (Color color : {WHITE, BLACK}) {
        pieceMoves[getPiece(KING, color)][from] = getNeighbourSquares(origin);
        pieceMoves[getPiece(ROOK, color)][from] = lines;
        pieceMoves[getPiece(KNIGHT, color)][from] = jumps;
        pieceMoves[getPiece(BISHOP, color)][from] = diagonals;
        pieceMoves[getPiece(QUEEN, color)][from] = lines | diagonals;
    }
    pieceMoves[WHITE_PAWN][from] = getPawnAttacks<WHITE>(origin);
    pieceMoves[BLACK_PAWN][from] = getPawnAttacks<BLACK>(origin);
}

void initializeLinesFrom(Square from) {
    for (Square to : lowestFirst(pieceMoves[QUEEN][from])) {
        // Three ranks up and three files right is a difference of 27 over a distance of 3, hence a
        // step of 9.
        const int step = (to - from) / distance(from, to);
        for (int passed = from + step; passed != to; passed += step) {
            squaresBetween[from][to] |= squareBit(static_cast<Square>(passed));
            // Each farther `to` on the line adds its bit, so the set reaches the edge of the
            // board.
            squaresBehind[passed][from] |= squareBit(to);
        }
    }
}

}  // namespace

void initializeGeometry() {
    for (Square square : lowestFirst(allSquares)) {
        initializeSurroundings(square);
        initializePieceMoves(square);
        // Must come after initializePieceMoves(), whose queen moves for this square it walks
        // along.
        initializeLinesFrom(square);
    }
}

Bitboard getInterceptionSquares(Square square, Bitboard set) {
    // The men themselves belong to the result; one that shares no line with `square` adds nothing
    // more.
    Bitboard interceptions = set;
    for (Square other : lowestFirst(set)) interceptions |= getSquaresBetween(square, other);
    return interceptions;
}

}  // namespace ostrelin
