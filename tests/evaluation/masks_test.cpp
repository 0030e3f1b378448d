/*
 * Checks precomputed evaluation masks and king-to-corner tables against values worked out
 * separately. Mask rows spell out the expected squares as rectangles and single squares, so an
 * error in how a table is built is not repeated in its expected value. Table rows compare selected
 * entries with plain numbers, and one table is also compared whole. The tests only read constant
 * tables, share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "board/geometry.h"
#include "evaluation/masks.h"

namespace ostrelin {
namespace {

// All four bounds are inclusive, so equal bounds select a single file or rank. Irregular shapes
// are built by joining several boxes with |.
Bitboard box(int fromFile, int toFile, int fromRank, int toRank) {
    return getSquaresWhere([=](Square s) {
        return getFile(s) >= fromFile && getFile(s) <= toFile && getRank(s) >= fromRank &&
               getRank(s) <= toRank;
    });
}

// The pawn's own rank is where the masks differ. For white on e4 the stop zone and support span
// include rank 4, while the attack span starts on rank 5. The race area widens with the ranks left
// to run: e4 has four, enough to reach the a-file, while a2 has six and stops at the g-file.
TEST(EvaluationMasks, PawnSpansAndNeighbours) {
    const struct {
        // Printed on failure, because a bitboard shows up as a bare number that doesn't tell which
        // mask is wrong.
        const char* name;
        Bitboard actual, expected;
    } cases[] = {
        {"front span, white e2", pawnFrontSpan[WHITE][E2], box(FILE_E, FILE_E, RANK_3, RANK_8)},
        {"front span, black e7", pawnFrontSpan[BLACK][E7], box(FILE_E, FILE_E, RANK_1, RANK_6)},
        {"front span, white h8", pawnFrontSpan[WHITE][H8], 0},
        {"stop zone, white e4", pawnStopZone[WHITE][E4], box(FILE_D, FILE_F, RANK_4, RANK_8)},
        {"support span, white e4", pawnSupportSpan[WHITE][E4],
         box(FILE_D, FILE_D, RANK_1, RANK_4) | box(FILE_F, FILE_F, RANK_1, RANK_4)},
        {"attack span, white e4", pawnAttackSpan[WHITE][E4],
         box(FILE_D, FILE_D, RANK_5, RANK_8) | box(FILE_F, FILE_F, RANK_5, RANK_8)},
        {"attack span, white a4", pawnAttackSpan[WHITE][A4], box(FILE_B, FILE_B, RANK_5, RANK_8)},
        {"race area, white e4", pawnRaceArea[WHITE][E4], box(FILE_A, FILE_H, RANK_4, RANK_8)},
        {"race area, white a2", pawnRaceArea[WHITE][A2], box(FILE_A, FILE_G, RANK_2, RANK_8)},
        {"race area, black e5", pawnRaceArea[BLACK][E5], box(FILE_A, FILE_H, RANK_1, RANK_5)},
        {"rank neighbours a1", rankNeighbours[A1], squareBit(B1)},
        {"adjacent files h5", adjacentFiles[H5], getFileMask(FILE_G)},
        {"rook trap b1", rookTrapSquares[B1], squareBit(C1)},
        {"rook trap a1", rookTrapSquares[A1], squareSet(B1, C1)},
        {"rook trap c1", rookTrapSquares[C1], 0},
        {"rook trap d1", rookTrapSquares[D1], 0},
        {"rook trap f1", rookTrapSquares[F1], 0},
        {"rook trap h1", rookTrapSquares[H1], squareSet(F1, G1)},
        {"rook trap origins, black", rookTrapOrigins[BLACK],
         squareSet(A8, B8, C8, F8, G8, H8, A7, B7, G7, H7)},
        {"hole area, black", holeArea[BLACK], box(FILE_C, FILE_F, RANK_5, RANK_6)},
        {"pawn origins, black, king g1", kingAttackTable[G1].pawnOrigins[BLACK],
         squareSet(E2, G2, E3, F3, G3, H3)},
        {"knights win zone, black", endgameFileMasks[1],
         box(FILE_A, FILE_A, RANK_1, RANK_5) | box(FILE_B, FILE_B, RANK_1, RANK_3) |
             box(FILE_C, FILE_F, RANK_1, RANK_5) | box(FILE_G, FILE_G, RANK_1, RANK_3) |
             box(FILE_H, FILE_H, RANK_1, RANK_5)},
    };
    for (const auto& [name, actual, expected] : cases) EXPECT_EQ(actual, expected) << name;
}

// Despite the name, the numbers grow towards the corner: a1 gives 9 and e5 gives 0. In the
// coloured tables only the matching corners score high: the dark table gives 24 on a1 and h8 but 3
// on a8.
TEST(EvaluationMasks, CornerDistances) {
    const struct {
        const char* name;
        int actual, expected;
    } cases[] = {
        {"to corner a1", kingToCorner[A1], 9},      {"to corner e5", kingToCorner[E5], 0},
        {"to dark a1", kingToDarkCorner[A1], 24},   {"to dark h8", kingToDarkCorner[H8], 24},
        {"to dark a8", kingToDarkCorner[A8], 3},    {"to dark c3", kingToDarkCorner[C3], 10},
        {"to dark d4", kingToDarkCorner[D4], 3},    {"to light a1", kingToLightCorner[A1], 3},
        {"to light h1", kingToLightCorner[H1], 24}, {"to light e4", kingToLightCorner[E4], 3},
    };
    for (const auto& [name, actual, expected] : cases) EXPECT_EQ(actual, expected) << name;

    // The whole table, from the first rank up: a lone king is driven to any corner alike.
    const BySquare<int> toCorner = {9, 8, 7, 6, 6, 7, 8, 9, 8, 6, 5, 4, 4, 5, 6, 8, 7, 5, 3, 2, 2, 3,
                                    5, 7, 6, 4, 2, 0, 0, 2, 4, 6, 6, 4, 2, 0, 0, 2, 4, 6, 7, 5, 3, 2,
                                    2, 3, 5, 7, 8, 6, 5, 4, 4, 5, 6, 8, 9, 8, 7, 6, 6, 7, 8, 9};
    // Selected entries could miss one mistyped square, so all 64 are compared. The first eight
    // numbers equal the last eight, as the table is symmetric.
    EXPECT_EQ(kingToCorner, toCorner);
}

}  // namespace
}  // namespace ostrelin
