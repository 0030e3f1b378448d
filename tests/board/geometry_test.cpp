/*
 * Checks the board's geometry: lines between and beyond squares, castling and pawn steps, bit
 * scans, and the lookups of rook and bishop attacks. The first two tests compare with sets and
 * numbers written out by hand. The attack tests compare two computations instead: the lookup by
 * multiplication against the line tables, which take an Obstacles built from the same occupancy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/obstacles.h"

namespace ostrelin {
namespace {

// Squares off a common line, such as a1 and b3, have nothing between or behind them. "Behind"
// starts one step past the first square, so e4 from e1 begins at e5. A man on b8 stops Black's
// long castling although the king never crosses that square.
TEST(Geometry, TablesHoldTheLinesAndStepsOfTheBoard) {
    const Bitboard rank1 = getRankMask(RANK_1);
    const struct {
        const char* what;
        Bitboard got, expected;
    } cases[] = {
        {"between a1 h8", getSquaresBetween(A1, H8), squareSet(B2, C3, D4, E5, F6, G7)},
        {"between a1 b3", getSquaresBetween(A1, B3), 0},
        {"between e4 e4", getSquaresBetween(E4, E4), 0},
        {"behind e4 from e1", getSquaresBehind(E4, E1), squareSet(E5, E6, E7, E8)},
        {"behind b1 from a3", getSquaresBehind(B1, A3), 0},
        {"behind h4 from g3", getSquaresBehind(H4, G3), 0},
        {"behind c3 from e1", getSquaresBehind(C3, E1), squareSet(B4, A5)},
        {"castling, all rights", getCastlingMoves(WHITE, 15, squareSet(A1, E1, H1)), squareSet(C1, G1)},
        {"castling, f1 taken", getCastlingMoves(WHITE, 15, squareSet(A1, E1, F1, H1)), squareBit(C1)},
        {"castling, black rights", getCastlingMoves(WHITE, 12, squareSet(A1, E1, H1)), 0},
        {"castling, b8 taken", getCastlingMoves(BLACK, 15, squareSet(A8, B8, E8, H8) | rank1), squareBit(G8)},
        {"white pawn h2", pieceMoves[WHITE_PAWN][H2], squareBit(G3)},
        {"white pawn a7", pieceMoves[WHITE_PAWN][A7], squareBit(B8)},
        {"white pawn h8", pieceMoves[WHITE_PAWN][H8], 0},
        {"black pawn a2", pieceMoves[BLACK_PAWN][A2], squareBit(B1)},
        {"advances e2", getPawnAdvances(WHITE, E2, 0), squareSet(E3, E4)},
        {"advances e2, e4 taken", getPawnAdvances(WHITE, E2, squareBit(E4)), squareBit(E3)},
        {"advances e2, e3 taken", getPawnAdvances(WHITE, E2, squareBit(E3)), 0},
        {"advances d7", getPawnAdvances(BLACK, D7, 0), squareSet(D6, D5)},
        {"origin of e4", getPawnOrigin(WHITE, E4, 0), squareBit(E2)},
        {"origin of e4, e3 taken", getPawnOrigin(WHITE, E4, squareBit(E3)), squareBit(E3)},
        {"origin of d5", getPawnOrigin(BLACK, D5, 0), squareBit(D7)},
        {"within 1 of a1", squaresWithinDistance[1][A1], squareSet(A1, B1, A2, B2)},
        {"within taxi 1 of a1", squaresWithinTaxiDistance[1][A1], squareSet(A1, B1, A2)},
        {"rook a1", getRookMoves(A1, 0), (rank1 | getFileMask(FILE_A)) ^ squareBit(A1)},
        {"rook a1, b1 a2 taken", getRookMoves(A1, squareSet(B1, A2)), squareSet(B1, A2)},
        {"bishop d4, f6 taken", getBishopMoves(D4, squareBit(F6)) & squareSet(E5, F6, G7), squareSet(E5, F6)},
        {"neighbours of a1 b1", getNeighbourSquares(squareSet(A1, B1)), squareSet(A1, B1, C1, A2, B2, C2)},
    };
    for (const auto& [what, got, expected] : cases) EXPECT_EQ(got, expected) << what;
}

TEST(Geometry, ScansCountAndSpans) {
    // The scans take the square they return out of the set, so they need variables, and the order
    // of the calls counts: once h8 is gone from `corners`, a1 is left to find.
    Bitboard empty = 0, corners = squareSet(A1, H8), single = squareBit(E4);
    EXPECT_EQ(getFirstSquare(empty), NO_SQUARE);
    EXPECT_EQ(getLastSquare(empty), NO_SQUARE);
    EXPECT_EQ(empty, 0U);
    EXPECT_EQ(getLastSquare(single), E4);
    EXPECT_EQ(single, 0U);
    EXPECT_EQ(getLastSquare(corners), H8);
    EXPECT_EQ(getFirstSquare(corners), A1);
    EXPECT_EQ(getNumberOfSetSquares(allSquares), 64);
    EXPECT_EQ(getNumberOfSetSquares(darkSquares), 32);
    // The span is the distance between the outermost files, not their number: a1 and h8 give 7,
    // two squares of the d file 0.
    for (const auto& [set, span] :
         {std::pair{squareSet(A1, H8), 7}, {squareSet(D4, D7), 0}, {Bitboard{0}, 0}})
        EXPECT_EQ(getFileSpan(set), span) << set;
}

// The magic numbers are good when every occupancy gets the attacks that the line tables give.
TEST(Attacks, MagicLookupsAgreeWithTheLineTables) {
    std::mt19937_64 random(7);
    for (Square square : lowestFirst(allSquares)) {
        for (int trial = 0; trial < 2000; ++trial) {
            // And-ing two random words sets each bit with a chance of one in four, about 16 men,
            // so that the sliders get longer lines than on a half-full board.
            const Bitboard occupied = random() & random();
            const Obstacles obstacles = buildObstacles(occupied);
            ASSERT_EQ(getRookMoves(square, occupied), getRookMovesByObstacles(square, obstacles))
                << square << ' ' << occupied;
            ASSERT_EQ(getBishopMoves(square, occupied), getBishopMovesByObstacles(square, obstacles))
                << square << ' ' << occupied;
        }
    }
}

// A program that extracts the bits under the mask itself never multiplies, yet the 32-bit one does: two
// occupancies of a mask whose products share an index must have the same attacks there.
template <int indexBits>
void expectMagicsIndexWithoutHarm(const MagicTable<indexBits>& table,
                                  Bitboard (*getMoves)(Square, const Obstacles&), const char* slider) {
    for (Square square : lowestFirst(allSquares)) {
        std::vector<std::optional<Bitboard>> atIndex(std::size_t{1} << indexBits);
        const Bitboard mask = table.mask[square];
        Bitboard blockers = 0;
        do {
            const std::uint64_t index = blockers * table.magic[square] >> (64 - indexBits);
            const Bitboard moves = getMoves(square, buildObstacles(blockers));
            // On the first visit to an index value_or compares the attacks with themselves and
            // passes; later visits must bring the same attacks again.
            ASSERT_EQ(atIndex[index].value_or(moves), moves) << slider << ' ' << square << ' ' << blockers;
            atIndex[index] = moves;
            // Steps through the subsets of the mask: for a mask of 1010 the blockers go 0000,
            // 0010, 1000, 1010 and back to 0000. The empty set is both start and end, which is why
            // the condition stands at the bottom.
            blockers = (blockers - mask) & mask;
        } while (blockers != 0);
    }
}

TEST(Attacks, MagicNumbersGiveEachOccupancyItsAttacks) {
    expectMagicsIndexWithoutHarm(rookMagic, getRookMovesByObstacles, "rook");
    expectMagicsIndexWithoutHarm(bishopMagic, getBishopMovesByObstacles, "bishop");
}

}  // namespace
}  // namespace ostrelin
