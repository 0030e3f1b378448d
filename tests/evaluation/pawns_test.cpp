#include <gtest/gtest.h>

#include <memory>

#include "evaluation/pawns.h"
#include "helpers.h"

namespace ostrelin {
namespace {

PackedValue getStructureValue(const Position& position) {
    EvalInfo info{};
    analyzePawns(position, info);
    evaluatePawnStructure(position, info);
    return info.value;
}

TEST(PawnStructure, Value) {
    const struct {
        const char* fen;
        PackedValue value;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        // Passed, isolated, open.
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", pack(-16, -20)},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", pack(16, 20)},
        // Doubled, and both isolated: the rear one is not open.
        {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", pack(-30, -56)},
        // c3 backward and open, d5 isolated behind d4, d4 connected.
        {"4k3/8/8/3p4/3P4/2P5/8/4K3 w - - 0 1", pack(0, 10)},
        // The a-pawn's only neighbour file is b; h2 is not beside it.
        {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", 2 * pack(-16, -20)},
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", 4 + 5},
    };
    for (const auto& [fen, value] : cases) {
        const PackedValue actual = getStructureValue(positionFrom(fen));
        EXPECT_EQ(std::pair(getOpeningValue(actual), getEndgameValue(actual)),
                  std::pair(getOpeningValue(value), getEndgameValue(value)))
            << fen;
    }
}

TEST(PawnStructure, CacheKeepsWhatTheOtherTermsRead) {
    const Position position = positionFrom("4k3/pp3p2/2p5/3P4/1P2P3/8/5PPP/4K3 w - - 0 1");
    auto table = std::make_unique<PawnHashtable>();
    EvalInfo fresh{}, cached{};
    lookUpPawnStructure(position, fresh, *table);
    lookUpPawnStructure(position, cached, *table);
    EXPECT_EQ(cached.value, fresh.value);
    EXPECT_EQ(cached.passedPawns, fresh.passedPawns);
    EXPECT_EQ(cached.pawnAttacks, fresh.pawnAttacks);
    EXPECT_EQ(cached.pawnAttackReach, fresh.pawnAttackReach);
    EXPECT_EQ(cached.holes, fresh.holes);
    EXPECT_EQ(cached.hasPassedPawns, fresh.hasPassedPawns);
    EXPECT_EQ(cached.pawnColorWeight, fresh.pawnColorWeight);
    // A miss would have analysed the pawns again.
    EXPECT_EQ(cached.frontFill, (ByColor<Bitboard>{}));
}

TEST(PawnStructure, Blockage) {
    // Three white pawns stand before a man, the knight on g3 included; two black pawns do.
    const Position position = positionFrom("4k3/8/4p3/4P3/8/1p4N1/1P3PP1/4K3 w - - 0 1");
    EvalInfo info{};
    evaluatePawnBlockage(position, info);
    EXPECT_EQ(info.value, pack(-3, -10));
}

}  // namespace
}  // namespace ostrelin
