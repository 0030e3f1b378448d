#include <gtest/gtest.h>

#include "frontend/batch/testsuite.h"
#include "frontend/pgn/reader.h"
#include "helpers.h"

namespace ostrelin {
namespace {

TEST(TestSuite, ReadsProblemsFromGames) {
    struct Case {
        std::string white, moveText;
        int mateLength;
        std::vector<std::string> solutions;
    };
    const std::vector<Case> cases = {
        {"Mate [#2]", "1. Nf3 *", 2, {"g1f3"}},
        {"[#12] composed", "1. Nf3 (1. Nc3) (1. e4 e5) *", 12, {"g1f3", "b1c3", "e2e4"}},
        {"Best move", "1. e4 e5 (1... c5) *", 0, {"e2e4"}},
        {"Mate #3", "*", 0, {}},
        {"e8=Q", "1. e4 *", 0, {"e2e4"}},
    };
    for (const auto& [white, moveText, mateLength, solutions] : cases) {
        PgnGame game;
        ASSERT_EQ(parseGame("[White \"" + white + "\"]\n\n" + moveText, game), std::nullopt) << white;
        EXPECT_EQ(getMateLength(game), mateLength) << white;
        Movelist list;
        collectSolutions(game, list);
        std::vector<Move> expected;
        for (const std::string& move : solutions) expected.push_back(moveFrom(move));
        EXPECT_EQ(std::vector<Move>(list.begin(), list.end()), expected) << white;
    }
}

TEST(TestSuite, MatchesSolutionsByMoveAlone) {
    PgnGame game;
    ASSERT_EQ(parseGame("[SetUp \"1\"]\n[FEN \"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. e8=Q *", game),
              std::nullopt);
    Movelist list;
    collectSolutions(game, list);
    EXPECT_TRUE(listContainsMove(list, packMoveValue(moveFrom("e7e8q"), -300)));
    EXPECT_FALSE(listContainsMove(list, moveFrom("e7e8n")));
}

}  // namespace
}  // namespace ostrelin
