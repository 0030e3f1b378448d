#include <gtest/gtest.h>

#include "evaluation/passed_pawns.h"
#include "evaluation/pawns.h"
#include "helpers.h"

namespace ostrelin {
namespace {

// The pawn terms only, with the attacks of the pawns alone.
EvalInfo evaluatePassers(const Position& position) {
    EvalInfo info{};
    analyzePawns(position, info);
    info.value = 0;
    info.attacks = info.pawnAttacks;
    evaluatePassedPawns(position, info);
    return info;
}

TEST(PassedPawns, ValueAndMargin) {
    const struct {
        const char* name;
        const char* fen;
        PackedValue value;
        Color defender;
        int margin;
    } cases[] = {
        // Against a piece: h = 260 + 120 x 7 - 80 x 7 + 320 + 20.
        {"seventh rank, free path", "8/2P5/8/8/8/8/n7/K6k w - - 0 1", pack(150, 440), BLACK, 440},
        {"mirrored for black", "k6K/N7/8/8/8/8/2p5/8 b - - 0 1", -pack(150, 440), WHITE, 440},
        // A bare king outside the square: the bonus comes on top of the base, without king distances.
        {"unstoppable", "8/2P5/3k4/8/8/8/8/K7 w - - 0 1", pack(150, 130 + 800), BLACK, 150},
        // With the defender to move the square is measured from one rank behind.
        {"caught in time", "8/2P5/3k4/8/8/8/8/K7 b - - 0 1", pack(150, 140), BLACK, 150},
        // Ranks 2 and 3 have no opening value and no king or path terms.
        {"third rank", "4k3/8/8/8/8/4P3/8/K7 w - - 0 1", pack(0, 10), BLACK, 10},
        {"third rank, supported", "4k3/8/8/8/8/3PP3/8/K7 w - - 0 1", pack(0, 2 * 20), BLACK, 20},
    };
    for (const auto& [name, fen, value, defender, margin] : cases) {
        const EvalInfo info = evaluatePassers(positionFrom(fen));
        EXPECT_EQ(std::tuple(getOpeningValue(info.value), getEndgameValue(info.value),
                             info.positionalMargin[defender]),
                  std::tuple(getOpeningValue(value), getEndgameValue(value), margin))
            << name;
    }
}

TEST(PassedPawns, RookPawnAgainstKnightOrRook) {
    // The same h-pawn, h = 286 before the adjustment: a lone knight stops it badly, a rook well, and
    // a bishop is neither.
    const struct {
        const char* fen;
        int endgame;
    } cases[] = {
        {"k7/8/8/7P/8/8/8/K2b4 w - - 0 1", 286 / 2},
        {"k7/8/8/7P/8/8/8/K2n4 w - - 0 1", (286 + 286 / 4) / 2},
        {"k7/8/8/7P/8/8/8/K2r4 w - - 0 1", (286 - 286 / 4) / 2},
    };
    for (const auto& [fen, endgame] : cases)
        EXPECT_EQ(getEndgameValue(evaluatePassers(positionFrom(fen)).value), endgame) << fen;
}

TEST(PassedPawns, KingSupport) {
    const struct {
        const char* fen;
        Square pawn;
        bool supports;
    } cases[] = {
        {"8/8/3K4/3P4/8/8/8/k7 w - - 0 1", D5, true},
        {"8/8/8/3P4/3K4/8/8/k7 w - - 0 1", D5, false},   // the king is behind
        {"8/2K5/4k3/3P4/8/8/8/8 b - - 0 1", D5, false},  // the defender guards the pawn and moves
        {"8/2K5/8/3P4/8/8/8/7k b - - 0 1", D5, true},    // the defender is too far
        {"8/6K1/8/7P/8/8/8/k7 b - - 0 1", H5, true},
        {"8/7K/8/7P/8/8/8/k7 w - - 0 1", H5, false},  // on the rook file the king must stand beside it
    };
    for (const auto& [fen, pawn, supports] : cases)
        EXPECT_EQ(kingSupportsPawn(positionFrom(fen), pawn, WHITE), supports) << fen;
}

}  // namespace
}  // namespace ostrelin
