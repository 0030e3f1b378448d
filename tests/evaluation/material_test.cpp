/*
 * Checks how material shapes the evaluation: the precomputed table of scale factors and special
 * endgames, the scale chosen for a concrete position, the game phase, and the blend of opening and
 * endgame values. The first test reads table entries directly by material signature. The next goes
 * through getScaleFactor, which also looks at where the pieces stand and at the sign of the value.
 * The blend tests then show phase and scale acting together on a packed value.
 */
#include <gtest/gtest.h>

#include "evaluation/material.h"
#include "helpers.h"

namespace ostrelin {
namespace {

// Entries are separate for each side, so the same men appear with both sides to move. Rook and
// pawn against rook gives white 16 and ROOK_PAWN_VS_ROOK, while black, with the bare rook, reads 1
// and no special endgame.
TEST(Material, BaseScaleAndSpecialEndgame) {
    // The side to move names the side whose entry is read.
    const struct {
        // Holds only the board and the side to move; the loop appends the remaining fields before
        // parsing.
        const char* fen;
        // A scale of 16 keeps the endgame value whole and 0 wipes it out.
        int scale, special;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w", 16, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/R3K3 b", 0, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/Q3K3 w", 16, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/1NB1K3 w", 16, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/2B1KB2 w", 16, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/1N2K3 w", 0, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/2B1K3 w", 0, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w", 0, NO_SPECIAL_ENDGAME},
        {"4k3/8/8/8/8/8/4P3/4K3 w", 16, KING_AND_PAWNS},
        {"4k3/8/8/8/8/8/3PP3/4K3 w", 8, KING_AND_PAWNS},
        {"4k3/8/8/8/8/8/2PPP3/4K3 w", 16, KING_AND_PAWNS},
        {"1n2k3/8/8/8/8/8/4P3/4K3 w", 4, KING_AND_PAWNS},
        {"2b1k3/8/8/8/8/8/4P3/4K3 w", 0, KING_AND_PAWNS},
        {"r3k3/8/8/8/8/8/8/R3K3 w", 1, NO_SPECIAL_ENDGAME},
        {"q3k3/8/8/8/8/8/8/Q3K3 w", 1, NO_SPECIAL_ENDGAME},
        {"r3k3/8/8/8/8/8/8/Q3K3 w", 16, NO_SPECIAL_ENDGAME},
        {"r3k3/8/8/8/8/8/8/Q3K3 b", 1, NO_SPECIAL_ENDGAME},
        {"r3k2r/8/8/8/8/8/8/Q3K3 w", 1, NO_SPECIAL_ENDGAME},
        {"r3k2r/8/8/8/8/8/8/Q3K3 b", 8, NO_SPECIAL_ENDGAME},
        {"2b1k3/8/8/8/8/8/8/R3K3 w", 2, NO_SPECIAL_ENDGAME},
        {"1n2k3/8/8/8/8/8/8/R3K3 w", 2, NO_SPECIAL_ENDGAME},
        {"r3k3/8/8/8/8/8/8/2B1KB2 w", 1, NO_SPECIAL_ENDGAME},
        {"1n2k3/8/8/8/8/8/8/2B1KB2 w", 1, NO_SPECIAL_ENDGAME},
        {"r3k3/8/8/8/8/8/4P3/R3K3 w", 16, ROOK_PAWN_VS_ROOK},
        {"r3k3/8/8/8/8/8/4P3/R3K3 b", 1, NO_SPECIAL_ENDGAME},
        {"2b1k3/8/8/8/8/8/4P3/R3K3 w", 16, ROOK_PAWN_VS_BISHOP},
        {"r3k3/8/8/8/8/8/3PP3/R3K3 w", 16, ROOK_TWO_PAWNS_VS_ROOK},
        {"q3k3/8/8/8/8/8/4P3/Q3K3 w", 16, QUEEN_PAWN_VS_QUEEN},
        {"q3k3/8/8/8/8/8/3PP3/Q3K3 w", 16, QUEEN_TWO_PAWNS_VS_QUEEN},
        {"3bk3/8/8/8/8/8/4P3/4KB2 w", 0, BISHOP_AND_PAWNS},
        {"3bk3/8/8/8/8/8/3PP3/4KB2 w", 8, BISHOP_AND_PAWNS},
        {"2b1k3/8/8/8/8/8/4P3/4KB2 w", 2, BISHOP_AND_PAWNS},
        {"4k3/4p3/8/8/8/8/8/1N2K1N1 w", 16, TWO_KNIGHTS_VS_PAWNS},
        {"4k3/4p3/8/8/8/8/8/1N2K1N1 b", 4, KING_AND_PAWNS},
    };
    for (const auto& [fen, scale, special] : cases) {
        const Position position = positionFrom(std::string(fen) + " - - 0 1");
        const MaterialInfo& info = materialTable[getMaterialSignature(position)];
        const Color side = position.activeColor;
        // Comparing a pair reports scale and endgame together in one failure. The braces turn the
        // stored factor into an int and would not compile if that could lose a value.
        EXPECT_EQ(std::pair(int{info.scaleFactor[side]}, info.specialEndgame[side]),
                  std::pair(scale, special))
            << fen;
    }
}

// Shows where the position overrides the table. Two pawns against a bare king have a base scale of
// 8, but both on the a-file with the king on a8 give 0. With the h-pawn, the bishop on f1 is on
// light squares and h8 is dark, so the scale is 0; from c1 the bishop runs on dark squares and the
// scale stays 16.
TEST(Material, ScaleFactorOfThePosition) {
    const struct {
        const char* fen;
        // Only the sign of value matters in these rows: with white's lone rook, 100 would read
        // white's entry, while -100 reads that of the bare black king and gives 0.
        int value, scale;
    } cases[] = {
        // Two rook pawns against the king in front of them.
        {"k7/8/8/8/8/P7/P7/K7 w - - 0 1", 100, 0},
        // Five men besides the pawns, or a second queen: the table is not asked.
        {"4k3/8/8/8/8/8/8/1B1BKB1B w - - 0 1", 100, 16},
        {"qq2k3/8/8/8/8/8/8/R3K3 w - - 0 1", 100, 16},
        // The sign names the side; 0 names white.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", -100, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 16},
        // The bishop does not control the rook pawn's queening square, and the defender holds it.
        {"7k/8/8/7P/8/8/8/4KB2 w - - 0 1", 100, 0},
        {"7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", 100, 16},
    };
    for (const auto& [fen, value, scale] : cases)
        EXPECT_EQ(getScaleFactor(positionFrom(fen), value), scale) << fen;
}

// The phase runs from 0 with all pieces on the board to 256 with only kings and pawns.
TEST(Material, PhaseAndBlend) {
    const Position start = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The material is lopsided on purpose: white's scale is 16 and black's is 0. An endgame half
    // of 90 therefore survives, while -90 becomes 0.
    const Position pawnEnding = positionFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // Opening and endgame count equally here, so -64 against 0 blends to -32. For -1 the exact
    // result is -0.5, which must become 0; rounding down would give -1.
    const Position halfway = positionFrom("rnb1k2r/8/8/8/8/8/8/RNB1K2R w - - 0 1");
    const Position queens = positionFrom("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1");
    // Two queens lower the phase from 256 to 171, a drop of 85. Seven at that rate would pass
    // below zero, so this row checks that the phase stops at 0.
    const Position manyQueens = positionFrom("qqqqk3/8/8/8/8/8/8/QQQ1K3 w - - 0 1");
    const struct {
        const char* name;
        int actual, expected;
    } cases[] = {
        {"phase of the start", getPhase(start), 0},
        {"phase of kings and pawns", getPhase(pawnEnding), 256},
        {"phase with queens only", getPhase(queens), 171},
        {"phase with many queens", getPhase(manyQueens), 0},
        {"phase agrees with the position", getPhase(halfway), halfway.phase},
        {"opening half at phase 0", interpolateValue(pack(37, -90), start), 37},
        {"endgame half at phase 256", interpolateValue(pack(37, 90), pawnEnding), 90},
        {"scale 0 at phase 256", interpolateValue(pack(37, -90), pawnEnding), 0},
        {"truncation towards zero", interpolateValue(pack(-1, 0), halfway), 0},
        {"opening half names the side", interpolateValue(pack(-64, 0), halfway), -32},
    };
    for (const auto& [name, actual, expected] : cases) EXPECT_EQ(actual, expected) << name;
}

// Two bishops alone are not enough: c1 and f1 differ in colour, but c1 and g1 are both dark
// squares.
TEST(Material, BishopPairNeedsBothSquareColours) {
    EXPECT_TRUE(hasBishopPair(positionFrom("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1"), WHITE));
    EXPECT_FALSE(hasBishopPair(positionFrom("4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1"), WHITE));
}

}  // namespace
}  // namespace ostrelin
