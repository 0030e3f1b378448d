/*
 * Checks single move words against a position. parseSanMove turns a word into a legal move or
 * NO_MOVE, formatSanMove writes the word of a legal move, and the two are run against each other
 * over the legal moves of several positions. findWordEnd, which finds where a word stops in
 * running text, is tested without a board.
 */
#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/legality.h"
#include "board/notation.h"
#include "board/picker.h"
#include "frontend/pgn/san.h"
#include "helpers.h"

namespace ostrelin {
namespace {

// A word is read when it names exactly one legal move, agreeing with every part it gives; "-" marks a
// word that is refused.
TEST(SanWords, ReadOnlyWhatNamesOneLegalMove) {
    const std::string start(START_FEN);
    const std::string pawns = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
    const std::string enPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    // The pawn can step to e8 or take the rook on d8, so both ways of promoting are open in one
    // position.
    const std::string promotion = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const std::string castlings = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
    // The knights on b1 and f3 both reach d2 and differ in file and rank, so either part alone
    // tells them apart.
    const std::string twoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
    const std::string knightsOnOneRank = "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1";
    // A word without a piece letter means a pawn: with a rook on e3 before the pawn on e2, e4 is
    // refused although the rook could go there. A capture sign needs something to take, so Nxf3
    // fails on an empty square. Castling is not read from a king's move such as Kg1, and letters
    // and digits don't mix in O-0. In the last case the bishop on d5 pins the knight on f3 to its
    // king on h1, so Nd2 can only be the knight on b1 and needs no more.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // More than the word must give is read; what disagrees with the board is not.
        {start, "e4", "e2e4"},
        {start, "e2-e4", "e2e4"},
        {start, "e2e4", "e2e4"},
        {start, "Nf3", "g1f3"},
        {start, "Ng1f3", "g1f3"},
        {start, "Ng1-f3", "g1f3"},
        {start, "N-f3", "g1f3"},
        {start, "e4e5", "-"},
        {start, "e3e4", "-"},
        {start, "e4zz", "-"},
        {start, "Nxf3", "-"},
        {start, "Qe2e4", "-"},
        {start, "Ke2e4", "-"},
        {start, "Pe4", "-"},
        {start, "nf3", "-"},
        {start, "Ni9", "-"},
        {start, "e9", "-"},
        {start, "a1", "-"},
        {start, "N", "-"},
        {start, "Zf3", "-"},
        {start, "", "-"},
        {start,
         "\xE2\x99\x98"
         "f3",
         "-"},
        // Marks, each once, in any order; check signs are not weighed.
        {start, "e3!?", "e2e3"},
        {start, "Nf3!", "g1f3"},
        {start, "Nf3+", "g1f3"},
        {start, "e4+!", "e2e4"},
        {start, "e4?!#", "e2e4"},
        {start, "e4!!!", "-"},
        {start, "e4++", "-"},
        {start, "e4\xC2\xB1", "-"},
        {start, "Nf3\xC2\xB1", "-"},
        {start, "e4ep", "-"},
        // Pawns take on a neighbouring file, from where they stand.
        {pawns, "exd5", "e4d5"},
        {pawns, "ed5", "e4d5"},
        {pawns, "xd5", "e4d5"},
        {pawns, "e4xd5", "e4d5"},
        {pawns, "exd5zz", "-"},
        {pawns, "exe5", "-"},
        {pawns, "dxe5", "-"},
        {"4k3/8/8/3p4/4B3/8/8/4K3 w - - 0 1", "exd5", "-"},
        {enPassant, "exd6", "e5d6"},
        {enPassant, "exd6e.p.", "e5d6"},
        {enPassant, "exd6ep+", "e5d6"},
        {enPassant, "exd6e.p", "-"},
        {enPassant, "e6ep", "-"},
        {"k7/8/8/8/8/4R3/4P3/4K3 w - - 0 1", "e4", "-"},
        {"k7/8/8/8/8/4R3/4P3/4K3 w - - 0 1", "e3", "-"},
        {"k7/8/8/8/8/8/4R3/4K3 w - - 0 1", "e4", "-"},
        {"4k3/4p3/4q3/8/8/8/8/K7 b - - 0 1", "e5", "-"},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e5", "e7e5"},
        // A pawn that reaches the last rank names what it becomes, and nothing else does.
        {promotion, "e8=Q", "e7e8q"},
        {promotion, "e8Q", "e7e8q"},
        {promotion, "exd8=R+", "e7d8r"},
        {promotion, "exd8N", "e7d8n"},
        {promotion, "e8=B", "e7e8b"},
        {promotion, "e8", "-"},
        {promotion, "e8=", "-"},
        {promotion, "e8=K", "-"},
        {promotion, "e8=P", "-"},
        {promotion, "e8=q", "-"},
        {promotion, "e8Q=R", "-"},
        {promotion, "Ke8=Q", "-"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4=Q", "-"},
        // Castling has words of its own, with the letter O or the digit 0.
        {castlings, "O-O", "e1g1"},
        {castlings, "O-O-O", "e1c1"},
        {castlings, "0-0", "e1g1"},
        {castlings, "0-0-0#", "e1c1"},
        {castlings, "O-O+!", "e1g1"},
        {castlings, "Ke1g1", "-"},
        {castlings, "Kg1", "-"},
        {castlings, "O-0", "-"},
        {castlings, "Oops", "-"},
        {castlings, "O-O-O-O", "-"},
        {castlings, "OO", "-"},
        {castlings, "O-", "-"},
        {castlings, "O-Oep", "-"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", "e8c8"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "0-0", "-"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "Kd8", "e8d8"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8", "-"},
        // The from-square parts tell twins apart, and must stand before the target.
        {twoKnights, "Nd2", "-"},
        {twoKnights, "Nbd2", "b1d2"},
        {twoKnights, "Nfd2", "f3d2"},
        {twoKnights, "N1d2", "b1d2"},
        {twoKnights, "Nf3d2", "f3d2"},
        {twoKnights, "Nb-d2", "b1d2"},
        {twoKnights, "Nxd2", "-"},
        {twoKnights, "N-bd2", "-"},
        {twoKnights, "Nfbd2", "-"},
        {twoKnights, "N1bd2", "-"},
        {twoKnights, "Nb1-xd2", "-"},
        {twoKnights, "Nbd", "-"},
        {twoKnights, "Nc3", "b1c3"},
        {twoKnights, "Nbc3", "b1c3"},
        {twoKnights, "Ng1f3", "-"},
        {knightsOnOneRank, "Nd2", "b1d2"},
        {knightsOnOneRank, "Na1b4", "-"},
        {"4k3/8/8/8/8/8/1N3N2/4K3 w - - 0 1", "Nbd3", "b2d3"},
        {"4k3/8/8/8/8/8/1N3N2/4K3 w - - 0 1", "Nfd3", "f2d3"},
        {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "Nd2", "b1d2"},
    };
    for (const auto& [fen, word, move] : cases) {
        const Position position = positionFrom(fen);
        const Move read = parseSanMove(word, position);
        // The expected move goes through moveFrom and moveToText because the table writes e2e4
        // where moveToText gives e2-e4. An illegal result counts as "-", just like a refusal.
        EXPECT_EQ(moveIsLegal(position, read) ? moveToText(read) : "-",
                  move == "-" ? "-" : moveToText(moveFrom(move)))
            << fen << ' ' << word;
        // The comparison above can't tell NO_MOVE from some other illegal move, so a refused word
        // is held to NO_MOVE here.
        if (!moveIsLegal(position, read)) {
            EXPECT_EQ(read, NO_MOVE) << fen << ' ' << word;
        }
    }
}

// What the writer leaves out, the reader does not need: every legal move comes back from its word.
TEST(SanWords, ReadBackWhatIsWritten) {
    // The positions are chosen for words that need care. With queens on e4, h4 and h1, all
    // reaching e1, the one on h4 shares its rank with one and its file with the other, so only the
    // full square h4 names it. In the fifth, pawns on c7 and e7 can both take on d8 and promote,
    // beside an en passant capture and castling on both sides.
    const std::vector<std::string> fens = {
        std::string(START_FEN),
        "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1",
        "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1",
        "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1",
        "3r1r2/2P1P1k1/8/3pP3/8/8/8/R3K2R w KQ d6 0 1",
        "4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1",
    };
    for (const std::string& fen : fens) {
        const Position position = positionFrom(fen);
        Movelist legal;
        generateLegalMoves(legal, position);
        for (Move move : legal) {
            // The word is written and read in the same position; in another it could name a
            // different move or none.
            const std::string word = formatSanMove(position, move);
            EXPECT_EQ(moveToText(parseSanMove(word, position)), moveToText(move)) << fen << ' ' << word;
        }
    }
}

TEST(SanWords, EndAtBlanksAndAtTheSignsOfMoveText) {
    // The no-break space and the plus-minus sign both begin with the byte C2, so the second byte
    // must decide: the first ends the word and the second stays in it. A full stop does not end a
    // word, so 1.e4 comes out whole, with its move number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"e4 e5", "e4"},
        {"e4\te5", "e4"},
        {"e4\xC2\xA0"
         "e5",
         "e4"},
        {"e4\xC2\xB1 e5", "e4\xC2\xB1"},
        {"e4{x}", "e4"},
        {"e4}", "e4"},
        {"e4(", "e4"},
        {"e4)", "e4"},
        {"e4;", "e4"},
        {"e4$1", "e4"},
        {"e4", "e4"},
        {"1.e4", "1.e4"},
    };
    // With the search starting at 0, the index where the word ends is also its length.
    for (const auto& [text, word] : cases) EXPECT_EQ(text.substr(0, findWordEnd(text, 0)), word) << text;
}

}  // namespace
}  // namespace ostrelin
