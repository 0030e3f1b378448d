// Damaged PGN texts, mutated from a fixed seed: the reader refuses them or builds a sound tree, and the
// writer takes whatever it built.
#include <gtest/gtest.h>

#include "board/legality.h"
#include "board/make_move.h"
#include "frontend/pgn/reader.h"
#include "frontend/pgn/writer.h"
#include "helpers.h"
#include "mutator.h"

namespace ostrelin {
namespace {

const std::vector<std::string> sources = {
    "[Event \"Lines\"]\n[White \"W\"]\n[WhiteElo \"2400\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 (1... c5 2. Nf3 {Sicilian} (2. c3 $1 $14) d6) 2. Nf3 Nc6 3. Bb5 a6 ! ? 4. Ba4 Nf6 5. O-O "
    "Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 1-0\n",
    "[SetUp \"1\"]\n[FEN \"r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1\"]\n\n"
    "1. O-O O-O-O 2. bxa8=N gxh1=Q+ 3. Kxh1 (3. Kf2 Qxa8) *\n",
    "[FEN \"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3\"]\n[SetUp \"1\"]\n\n"
    "3. exf6 {en passant} exf6 4. Qh5+ g6 5. Qxg6+ hxg6 *\n",
};

// Every move of the tree is legal where it stands, and each node keeps the position that its
// predecessor's move leads to; an alternative starts from the position of the move it replaces.
void checkTree(const MoveNode* node, const std::string& text) {
    for (; node; node = node->nextNode.get()) {
        EXPECT_TRUE(moveIsLegal(node->position, node->move)) << text;
        for (const MoveNode* alternative = node->alternativeNode.get(); alternative;
             alternative = alternative->alternativeNode.get()) {
            EXPECT_EQ(alternative->position.hashValue, node->position.hashValue) << text;
            checkTree(alternative, text);
        }
        if (const MoveNode* next = node->nextNode.get()) {
            Position after = node->position;
            playMove(after, node->move);
            EXPECT_EQ(next->position.hashValue, after.hashValue) << text;
        }
    }
}

TEST(MutatedPgnText, IsRefusedOrReadIntoASoundTree) {
    Mutator mutator(1202);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = mutator.mutate(mutator.pick(sources), pgnDamage);
        if (round % 500 == 0) text.insert(mutator.below(text.size()), std::string(1500, '('));
        PgnGame game;
        if (parseGame(text, game)) continue;
        ++accepted;
        checkTree(game.firstMove.get(), text);
        PgnGame written;
        (void)parseGame(generateGameText(game), written);
    }
    // The damage must leave some games readable, or the tree would go unchecked.
    EXPECT_GT(accepted, 400);
}

}  // namespace
}  // namespace ostrelin
