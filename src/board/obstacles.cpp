/*
 * Finds rook and bishop moves by using the occupancy byte of a line as a table index.
 * initializeObstacleTables must fill lineAttacks before the first lookup. Both the tables and the
 * occupancy bytes take their line numbers and bits from squareLines, which keeps them in
 * agreement.
 */
#include "board/obstacles.h"

#include "board/geometry.h"

namespace ostrelin {
namespace {

// The values index the array from squareLines and the second dimension of lineAttacks, so their
// order must match both.
enum Direction { ALONG_RANK, ALONG_FILE, RISING, FALLING };

// Where a square is found in the obstacles.
struct LinePlace {
    int line;
    int bit;
};

constexpr std::array<LinePlace, 4> squareLines(Square square) {
    const int file = getFile(square);
    const int rank = getRank(square);
    return {{{rank, 0x80 >> file},
             {8 + file, 0x80 >> rank},
             {23 + file - rank, 0x80 >> rank},
             {31 + file + rank, 1 << rank}}};
}

// By square, direction and the occupancy byte of the square's line in that direction.
BySquare<std::array<std::array<Bitboard, 256>, 4>> lineAttacks;

void initializeLineAttacks(Square from, Direction direction) {
    const int line = squareLines(from)[direction].line;
    const Bitboard others =
        squareBit(from) ^ getSquaresWhere([=](Square to) { return squareLines(to)[direction].line == line; });

    auto& attacks = lineAttacks[from][direction];
    attacks.fill(others);
    // Each blocker removes what lies behind it but stays in the set itself, whatever its colour.
    // From a1 with men on c1 and f1, only b1 and c1 remain of the rank.
    for (Square blocker : lowestFirst(others)) {
        const int bit = squareLines(blocker)[direction].bit;
        for (int occupancy = 0; occupancy < 256; ++occupancy)
            if (occupancy & bit) attacks[occupancy] &= ~getSquaresBehind(blocker, from);
    }
}

Bitboard getLineAttacks(Square square, Direction direction, const Obstacles& obstacles) {
    return lineAttacks[square][direction][obstacles[squareLines(square)[direction].line]];
}

}  // namespace

void initializeObstacleTables() {
    for (Square square : lowestFirst(allSquares))
        for (Direction direction : {ALONG_RANK, ALONG_FILE, RISING, FALLING})
            initializeLineAttacks(square, direction);
}

Obstacles buildObstacles(Bitboard occupied) {
    Obstacles obstacles{};
    for (Square square : lowestFirst(occupied)) setObstacleSquare(obstacles, square);
    return obstacles;
}

void setObstacleSquare(Obstacles& obstacles, Square square) {
    for (const auto& [line, bit] : squareLines(square)) obstacles[line] |= bit;
}

void clearObstacleSquare(Obstacles& obstacles, Square square) {
    for (const auto& [line, bit] : squareLines(square)) obstacles[line] &= ~bit;
}

Bitboard getRookMovesByObstacles(Square square, const Obstacles& obstacles) {
    return getLineAttacks(square, ALONG_RANK, obstacles) | getLineAttacks(square, ALONG_FILE, obstacles);
}

Bitboard getBishopMovesByObstacles(Square square, const Obstacles& obstacles) {
    return getLineAttacks(square, RISING, obstacles) | getLineAttacks(square, FALLING, obstacles);
}

}  // namespace ostrelin
