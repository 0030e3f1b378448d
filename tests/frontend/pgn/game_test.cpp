/*
 * Plays moves into a PgnGame and checks the history it hands to a Variation, the start that its
 * tags give and the freeing of its tree. A node owns what follows it through nextNode and
 * alternativeNode, while previousNode and lastMove only point. The position kept in a node is the
 * one its move is played from, so a history taken from the nodes ends before the last move.
 */
#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/make_move.h"
#include "frontend/pgn/game.h"
#include "helpers.h"

namespace ostrelin {
namespace {

// Knights out and back: every fourth position repeats.
void appendShuffle(PgnGame& game, int moves) {
    // Four moves bring both knights home, so any number of moves stays legal. A failed ASSERT_TRUE
    // leaves only this helper, and the calling test goes on.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int index = 0; index < moves; ++index) ASSERT_TRUE(appendMove(game, moveFrom(shuffle[index % 4])));
}

TEST(Game, HandsItsLastHundredPositionsToTheVariation) {
    PgnGame game;
    appendShuffle(game, 150);
    Variation variation;
    ASSERT_TRUE(setupVariationFromGame(variation, game));

    // The newest entry is the last one, so the walk goes back through previousNode as entry falls.
    // The game needs at least GAME_HISTORY_LENGTH moves, or node would become null inside the
    // loop.
    const MoveNode* node = game.lastMove;
    for (int entry = GAME_HISTORY_LENGTH - 1; entry >= 0; --entry, node = node->previousNode)
        ASSERT_EQ(variation.hashHistory[entry], node->position.hashValue) << entry;
    EXPECT_TRUE(isRepetition(variation));
}

TEST(Game, ASetUpForgetsTheEarlierGame) {
    PgnGame game;
    appendShuffle(game, 8);
    Variation variation;
    ASSERT_TRUE(setupVariationFromGame(variation, game));
    ASSERT_TRUE(isRepetition(variation));

    // Eight moves reach the start placement for the third time; a zero key marks an entry without
    // a position.
    ASSERT_TRUE(setupVariationFromFen(variation, START_FEN));
    EXPECT_TRUE(std::ranges::all_of(variation.hashHistory, [](std::uint64_t key) { return key == 0; }));

    PgnGame shortGame;
    appendShuffle(shortGame, 2);
    // The long game goes in first, so that stale keys would show. The short one has two nodes and
    // fills two entries.
    ASSERT_TRUE(setupVariationFromGame(variation, game));
    ASSERT_TRUE(setupVariationFromGame(variation, shortGame));
    EXPECT_EQ(std::ranges::count(variation.hashHistory, 0U), variation.hashHistory.size() - 2);
    EXPECT_FALSE(isRepetition(variation));
}

TEST(Game, RefusesIllegalMovesAndBadStarts) {
    PgnGame game;
    EXPECT_FALSE(appendMove(game, moveFrom("e2e5")));
    EXPECT_FALSE(game.firstMove);
    game.tags.setUp = "1";
    game.tags.fen = "8/8/8/8/8/8/8/4K3 w - - 0 1";
    EXPECT_FALSE(getCurrentPosition(game));
    Variation variation;
    EXPECT_FALSE(setupVariationFromGame(variation, game));
}

// A FEN tag gives the start with or without a SetUp tag; SetUp alone names a position not given.
TEST(Game, StartsFromItsFenTag) {
    const std::string endgame = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
    const std::string startLater = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 9";
    const std::string noLongCastling = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1";
    struct Case {
        std::string setUp, fen, start;  // "-" for none
        bool standard;
    };
    // The move number does not count for the standard start: startLater passes at move 9, while
    // noLongCastling fails for want of White's Q right alone.
    const std::vector<Case> cases = {
        {"", "", std::string(START_FEN), true},
        {"1", endgame, endgame, false},
        {"", endgame, endgame, false},
        {"0", endgame, endgame, false},
        {"0", "", std::string(START_FEN), true},
        {"1", "", "-", false},
        {"1", "8/8/8/8/8/8/8/4K3 w - - 0 1", "-", false},
        {"1", startLater, startLater, true},
        {"", noLongCastling, noLongCastling, false},
    };
    for (const auto& [setUp, fen, start, standard] : cases) {
        PgnGame game;
        game.tags.setUp = setUp;
        game.tags.fen = fen;
        const auto position = getStartPosition(game);
        EXPECT_EQ(position, start == "-" ? std::nullopt : std::optional(positionFrom(start)))
            << setUp << ' ' << fen;
        EXPECT_EQ(getCurrentPosition(game), position) << setUp << ' ' << fen;
        EXPECT_EQ(startsFromStandardPosition(game), standard) << setUp << ' ' << fen;
    }
}

TEST(Game, ClearingFreesEveryLine) {
    PgnGame game;
    game.tags.white = "Somebody";
    game.tags.setUp = "1";
    game.tags.fen = std::string(START_FEN);
    appendShuffle(game, 2);
    const Position start = positionFrom(START_FEN);
    for (const char* move : {"d2d4", "c2c4"}) {
        // The previous node is null because this line replaces the first move. The pointer from
        // line.get() stays good after std::move, which hands over the node without moving it.
        MoveTree line = newMoveNode(start, moveFrom(move), nullptr);
        line->comment = "a line";
        line->nextNode = newMoveNode(start, moveFrom("g8f6"), line.get());
        appendAlternative(*game.firstMove, std::move(line));
    }
    EXPECT_EQ(game.firstMove->alternativeNode->alternativeNode->move, moveFrom("c2c4"));
    EXPECT_EQ(game.firstMove->alternativeNode->previousNode, nullptr);

    clearGame(game);
    EXPECT_FALSE(game.firstMove);
    EXPECT_EQ(game.tags.white, "Somebody");
    EXPECT_TRUE(game.tags.fen.empty());
    EXPECT_EQ(getCurrentPosition(game), start);
}

TEST(Game, FreesAVeryLongGameWithoutDeepRecursion) {
    PgnGame game;
    appendShuffle(game, 4);
    MoveNode* last = game.lastMove;
    // A destructor that recursed through nextNode would need a stack frame for each of the million
    // nodes.
    for (int index = 0; index < 1'000'000; ++index) {
        last->nextNode = newMoveNode(last->position, last->move, last);
        last->nextNode->alternativeNode = newMoveNode(last->position, last->move, last);
        last = last->nextNode.get();
    }
    // The nodes were hung on without appendMove, so lastMove is brought up to date by hand.
    game.lastMove = last;
    clearGame(game);
    EXPECT_FALSE(game.firstMove);
}

}  // namespace
}  // namespace ostrelin
