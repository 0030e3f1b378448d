/*
 * Checks the statistics that order quiet moves: history values, tried and succeeded counts, and
 * killer moves. A fixture clears the tables and sets up a small position for each test, and the
 * tests then place counters just below their limits to see when and how everything is halved.
 */
#include <gtest/gtest.h>

#include <memory>

#include "helpers.h"
#include "search/history.h"

namespace ostrelin {
namespace {

struct Histories : testing::Test {
    void SetUp() override {
        clearHistoryValues(*history);
        initializeHistoryCounts(*history);
        ASSERT_TRUE(setupVariationFromFen(variation, "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1"));
    }

    std::unique_ptr<History> history = std::make_unique<History>();
    Variation variation;
};

constexpr Move knightMove = getPackedMoveFromTo(G1, F3);

// The limit itself is allowed: 16380 + 4 stays at 16384, while 16385 halves the whole table.
// Halving rounds up, giving 8193 and keeping a 1 at 1, so a move that has earned something never
// falls back to 0.
TEST_F(Histories, ValuesAgeWhenAnEntryPassesTheLimit) {
    const int index = getHistoryIndex(knightMove, variation.singlePosition);
    for (const auto& [bonus, expected, other] : {std::tuple{4, 16384, 1}, std::tuple{5, 8193, 1}}) {
        clearHistoryValues(*history);
        history->historyValue[index] = 16380;
        history->historyValue[0] = 1;
        rewardQuietMove(*history, variation, knightMove, bonus);
        EXPECT_EQ(history->historyValue[index], expected) << bonus;
        EXPECT_EQ(history->historyValue[0], other) << bonus;
        EXPECT_EQ(history->historyValue[1], 0) << bonus;
    }
}

// Unlike the values, these counts halve on reaching 16384, here when move 11 is counted. The
// success is added after that, so 7 becomes 4 and then 5; adding it first would give 4.
TEST_F(Histories, CountsHalveTogetherInTheMiddleOfACutoff) {
    const std::uint16_t tried[] = {10, 11, 12};
    history->historyTried[11] = 16383;
    history->historySucceeded[12] = 7;
    countCutoff(*history, tried, 12);
    EXPECT_EQ(history->historyTried[10], 1);  // raised to 2 before the halving
    EXPECT_EQ(history->historyTried[11], 8192);
    EXPECT_EQ(history->historyTried[12], 2);  // halved to 1, then raised
    EXPECT_EQ(history->historySucceeded[12], 5);
    EXPECT_EQ(history->historySucceeded[13], 1);
}

TEST_F(Histories, KillersKeepTheLastTwoDifferentMoves) {
    PlyInfo plyInfo;
    const Move first = packMoveValue(knightMove, WHITE_KNIGHT);
    const Move second = packMoveValue(getPackedMoveFromTo(E1, E2), WHITE_KING);
    registerKillerMove(plyInfo, first);
    registerKillerMove(plyInfo, second);
    // Registering the newest killer again must change nothing, or it would fill both slots and
    // push out the first move.
    registerKillerMove(plyInfo, second);
    EXPECT_EQ(plyInfo.killerMove1, second);
    EXPECT_EQ(plyInfo.killerMove2, first);

    // The move is passed without its piece, yet the killer equals the one packed with the knight,
    // so rewardQuietMove adds the moving piece itself.
    rewardQuietMove(*history, variation, knightMove, 1);
    EXPECT_EQ(variation.plyInfo[0].killerMove1, first);
}

}  // namespace
}  // namespace ostrelin
