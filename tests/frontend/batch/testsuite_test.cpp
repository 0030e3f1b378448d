/*
 * Parses short PGN texts and checks what a test suite takes from them: a mate length from the
 * White tag, and solutions from the moves that open the main line and its variations. The last
 * test captures printed progress lines, with the log kept in a temporary working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/batch/testsuite.h"
#include "frontend/pgn/reader.h"
#include "helpers.h"
#include "support/io.h"

namespace ostrelin {
namespace {

TEST(TestSuite, ReadsProblemsFromGames) {
    struct Case {
        std::string white, moveText;
        int mateLength;
        std::vector<std::string> solutions;
    };
    // Each move counts once, however often it is listed.
    std::string manyAlternatives = "1. e4";
    // With the main move this lists more than MAX_MOVES moves but just two different ones, so the
    // result must stay at e2e4 and d2d4.
    for (int i = 1; i < MAX_MOVES + 5; ++i) manyAlternatives += " (1. d4)";
    // "[#12]" gives 12, while "Mate #3" has no brackets and gives 0. The variation 1... c5
    // replaces Black's reply, so it adds no solution.
    const std::vector<Case> cases = {
        {"Mate [#2]", "1. Nf3 *", 2, {"g1f3"}},
        {"[#12] composed", "1. Nf3 (1. Nc3) (1. e4 e5) *", 12, {"g1f3", "b1c3", "e2e4"}},
        {"Best move", "1. e4 e5 (1... c5) *", 0, {"e2e4"}},
        {"Mate #3", "*", 0, {}},
        {"e8=Q", "1. e4 *", 0, {"e2e4"}},
        {"Keys listed again", manyAlternatives + " (1. e4 {again}) *", 0, {"e2e4", "d2d4"}},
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
    // The promotion piece is part of the move, so a knight does not match the queen.
    EXPECT_FALSE(listContainsMove(list, moveFrom("e7e8n")));
}

// Mate distances read the same whichever side is to move: values are shown from white's side.
TEST(TestSuite, ShowsProgressFromWhitesSide) {
    struct Case {
        Milliseconds elapsed;
        int value;
        Color sideToMove;
        std::string line;
    };
    // Black's values are negated for display: 29999 becomes -#1 and -29998 becomes #1. Parts of a
    // second are dropped, so 999 ms shows as 00:00:00.
    const Case cases[] = {
        {3'725'000, 25, WHITE, "3: 01:02:05 1. e4 (0.25) 1,234,567\n"},
        {999, 29999, WHITE, "3: 00:00:00 1. e4 (#1) 1,234,567\n"},
        {1000, 29999, BLACK, "3: 00:00:01 1. e4 (-#1) 1,234,567\n"},
        {0, -29998, BLACK, "3: 00:00:00 1. e4 (#1) 1,234,567\n"},
        {0, 100, BLACK, "3: 00:00:00 1. e4 (-1.00) 1,234,567\n"},
    };
    const TemporaryDirectory directory;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path);
    initializeModuleIo(false);
    for (const auto& [elapsed, value, sideToMove, line] : cases) {
        testing::internal::CaptureStdout();
        printVariationLine(3, elapsed, "1. e4", value, 1'234'567, sideToMove);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line) << value;
    }
    initializeModuleIo(true);
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace ostrelin
