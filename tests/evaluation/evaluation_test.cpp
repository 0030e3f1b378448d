#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string_view>

#include "board/fen.h"
#include "board/piece_values.h"
#include "evaluation/evaluation.h"
#include "helpers.h"

namespace ostrelin {
namespace {

struct Caches {
    std::unique_ptr<PawnHashtable> pawns = std::make_unique<PawnHashtable>();
    std::unique_ptr<KingSafetyHashtable> kings = std::make_unique<KingSafetyHashtable>();
    std::unique_ptr<EvaluationCache> evaluations = std::make_unique<EvaluationCache>();
};

// The value and both margins, straight from the terms or through the search's cache of evaluations.
std::tuple<int, int, int> evaluateWith(const Position& position, Caches& caches, bool cached = false) {
    EvalInfo info{};
    const int value = cached ? evaluate(position, info, *caches.pawns, *caches.kings, *caches.evaluations)
                             : evaluate(position, info, *caches.pawns, *caches.kings);
    return {value, info.positionalMargin[WHITE], info.positionalMargin[BLACK]};
}

// Rows of evaluate, the fast value and both margins, with the term columns that locate a difference.
TEST(Evaluation, ReferenceRowsColdWarmAndMirrored) {
    Caches warm;
    for (const auto& row : readRows("evaluation.tsv")) {
        const Position position = positionFrom(row[0]);
        const auto expected = std::tuple(std::stoi(row[1]), std::stoi(row[3]), std::stoi(row[4]));
        Caches cold;
        EXPECT_EQ(evaluateWith(position, cold), expected) << "cold " << row[0];
        evaluateWith(position, warm);
        EXPECT_EQ(evaluateWith(position, warm), expected) << "warm " << row[0];
        EXPECT_EQ(getFastEvaluation(position), std::stoi(row[2])) << row[0];

        const Position mirror = mirrorPosition(position);
        EXPECT_EQ(std::get<0>(evaluateWith(mirror, warm)), std::get<0>(expected)) << "mirror " << row[0];
        EXPECT_EQ(getFastEvaluation(mirror), std::stoi(row[2])) << "mirror " << row[0];
    }
}

// A miss fills the entry and a hit reads it back; both give the value and margins of the terms.
TEST(Evaluation, CachedEvaluationsMatchTheReferenceRows) {
    Caches caches;
    for (const auto& row : readRows("evaluation.tsv")) {
        const Position position = positionFrom(row[0]);
        const auto expected = std::tuple(std::stoi(row[1]), std::stoi(row[3]), std::stoi(row[4]));
        EXPECT_EQ(evaluateWith(position, caches, true), expected) << "miss " << row[0];
        EXPECT_EQ(evaluateWith(position, caches, true), expected) << "hit " << row[0];
    }
}

// Some terms depend on the side to move, so the same men with the other side to move are another entry.
// Each pair differs in its positional value or, in the last, in a margin alone; in the third, one side
// to move is a drawn king-and-pawn ending, which is never kept, and the other is not.
TEST(Evaluation, CacheKeepsTheTwoSidesToMoveApart) {
    for (const std::string_view board : {"3k4/4r3/6p1/6P1/1p6/2p5/1p3K2/b7", "2k5/PpP5/8/1p6/8/1K6/P1p5/8",
                                         "8/P7/k7/8/8/8/3K4/8", "8/5k1p/8/6p1/4K3/6q1/7r/8"}) {
        const std::array pair = {positionFrom(std::string(board) + " w - - 0 50"),
                                 positionFrom(std::string(board) + " b - - 0 50")};
        for (const int first : {0, 1}) {
            Caches caches;
            for (const int side : {first, 1 - first}) {
                Caches cold;
                EXPECT_EQ(evaluateWith(pair[side], caches, true), evaluateWith(pair[side], cold))
                    << writeFen(pair[side]) << (side == first ? " first" : " second");
            }
        }
    }
}

TEST(Evaluation, FastValueOfTheStartIsTheTempo) {
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"})
        EXPECT_EQ(getFastEvaluation(positionFrom(fen)), 20) << fen;
}

// A cached entry leaves the bishop pair out, so a changed setting counts at the next call either way.
TEST(Evaluation, BishopPairSettingActsAtTheNextCall) {
    const Position position = positionFrom("4k3/pppp4/8/8/8/8/PPPP4/2B1KB2 w - - 0 1");
    for (const bool cached : {false, true}) {
        Caches caches;
        const int before = std::get<0>(evaluateWith(position, caches, cached));
        const PieceValues saved = pieceValues;
        pieceValues.valueBishopPairOpening += 40;
        pieceValues.valueBishopPairEndgame += 40;
        const int after = std::get<0>(evaluateWith(position, caches, cached));
        pieceValues = saved;
        EXPECT_EQ(after - before, 40) << (cached ? "cached" : "plain");
    }
}

}  // namespace
}  // namespace ostrelin
