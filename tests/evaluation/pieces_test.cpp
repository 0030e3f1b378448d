#include <gtest/gtest.h>

#include "evaluation/evaluation.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"
#include "helpers.h"

namespace ostrelin {
namespace {

class PieceTerms : public testing::Test {
protected:
    // What the piece terms add, from white's point of view, on a record set up as the driver sets it up.
    static std::pair<int, int> evaluatePiecesAlone(const Position& position) {
        EvalInfo info{};
        analyzePawns(position, info);
        prepareEvalInfo(position, info);
        info.value = 0;
        evaluatePieces(position, info);
        return {getOpeningValue(info.value), getEndgameValue(info.value)};
    }
};

// The rows cover trapped rooks and bishops, outposts, pins, the seventh rank, a rook in front of its
// passed pawn and king attacks; a mirrored position must come out exactly negated.
TEST_F(PieceTerms, MatchReferenceRowsAndTheirMirrors) {
    for (const auto& row : readRows("piece-terms.tsv")) {
        const Position position = positionFrom(row[0]);
        const std::pair<int, int> expected = {std::stoi(row[1]), std::stoi(row[2])};
        EXPECT_EQ(evaluatePiecesAlone(position), expected) << row[0];
        EXPECT_EQ(evaluatePiecesAlone(mirrorPosition(position)),
                  std::make_pair(-expected.first, -expected.second))
            << "mirror of " << row[0];
    }
}

// The driver scores these counters later; the reference values above do not show them.
TEST_F(PieceTerms, CountThreatsAndHeavyPiecesInTheEnemyHalf) {
    const struct {
        const char* fen;
        ByColor<int> threats, heavyPieces;
    } cases[] = {
        // The knight attacks the rook, the pawn on d6 the bishop; the rook on a7 is in the enemy half.
        {"6k1/R7/2rp4/4B3/3N4/8/8/4K3 w - - 0 1", {1, 1}, {1, 0}},
        // The bishop eyes the queen; a queen that attacks counts no threat, one that a pawn attacks does.
        {"q3k3/8/8/8/2p5/1Q6/8/4K2B w - - 0 1", {1, 1}, {0, 0}},
        {"3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", {1, 0}, {0, 0}},  // the rook faces the queen
    };
    for (const auto& [fen, threats, heavyPieces] : cases) {
        for (const bool mirrored : {false, true}) {
            const Position position = mirrored ? mirrorPosition(positionFrom(fen)) : positionFrom(fen);
            EvalInfo info{};
            analyzePawns(position, info);
            prepareEvalInfo(position, info);
            evaluatePieces(position, info);
            const ByColor<int> expectedThreats = mirrored ? ByColor<int>{threats[1], threats[0]} : threats;
            const ByColor<int> expectedHeavy =
                mirrored ? ByColor<int>{heavyPieces[1], heavyPieces[0]} : heavyPieces;
            EXPECT_EQ(info.threatCount, expectedThreats) << fen << (mirrored ? " mirrored" : "");
            EXPECT_EQ(info.heavyPiecesInEnemyHalf, expectedHeavy) << fen << (mirrored ? " mirrored" : "");
        }
    }
}

TEST_F(PieceTerms, TrappedBishopPatternsCountOncePerGroup) {
    const struct {
        const char* fen;
        int white, black;  // each colour's own penalty, both halves alike
    } cases[] = {
        {"4k3/B6B/1p4p1/8/8/8/8/4K3 w - - 0 1", -125, 0},  // a7 and h7 both shut in: one penalty
        {"4k3/8/B6B/1p4p1/8/8/8/4K3 w - - 0 1", -62, 0},   // a6 with b5, h6 with g5
        {"4k3/B7/Bp6/1p6/8/8/8/4K3 w - - 0 1", -187, 0},   // one pattern of each of two groups
        {"4k3/8/8/8/8/3p4/3P4/2B1K3 w - - 0 1", -50, 0},   // c1 behind d2, which cannot move
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},       // d2 is free to advance
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 0, -125},     // black's a2 with b3
        {"2b1k3/3p4/3P4/8/8/8/8/4K3 w - - 0 1", 0, -50},   // black's c8 behind d7
        {"4k3/8/1P6/b7/8/8/8/4K3 w - - 0 1", 0, 0},        // a5 is no pattern
    };
    for (const auto& [fen, white, black] : cases) {
        const Position position = positionFrom(fen);
        EvalInfo info{};
        info.value = 0;
        evaluateTrappedBishops<WHITE>(position, info);
        EXPECT_EQ(info.value, pack(white, white)) << fen << " white";
        info.value = 0;
        evaluateTrappedBishops<BLACK>(position, info);
        EXPECT_EQ(info.value, pack(-black, -black)) << fen << " black";
    }
}

TEST(KingPawnDistance, CountsRanksOnlyWhenTheKingStandsAhead) {
    const struct {
        Square king;
        Color color;
        Square pawn;
        int distance;
    } cases[] = {
        {E6, WHITE, B3, 3},                      // above the pawn: the king distance
        {E2, WHITE, B3, 3},                      // below it: only the files
        {E3, WHITE, A3, 4},                      // the same rank counts as not ahead
        {E1, WHITE, E7, 0}, {E2, BLACK, B7, 5},  // black counts ahead downwards
        {E6, BLACK, B3, 3}, {H1, BLACK, A8, 7},
    };
    for (const auto& [king, color, pawn, expected] : cases)
        EXPECT_EQ(getKingPawnDistance(king, color, pawn), expected)
            << formatSquare(king) << ' ' << color << ' ' << formatSquare(pawn);
}

}  // namespace
}  // namespace ostrelin
