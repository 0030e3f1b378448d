/*
 * Checks the writing of chess games as PGN text, from the notation of one move up to a whole game
 * with tags, comments and variations. Single moves are built from a FEN string and coordinate
 * text. For longer text, gameFrom parses PGN into a PgnGame, the writer walks the moves from
 * firstMove, and the result is compared with a string. The reader thus takes part in these tests,
 * and a change in how it builds the move tree can fail them too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "board/fen.h"
#include "frontend/pgn/reader.h"
#include "frontend/pgn/san.h"
#include "frontend/pgn/writer.h"
#include "helpers.h"

namespace ostrelin {
namespace {

TEST(PgnWriter, WritesMovesInAlgebraicNotation) {
    const std::string start(START_FEN);
    // Both knights reach d3 and stand on different files, so the file letter alone tells them
    // apart.
    const std::string knights = "4k3/8/8/8/8/8/1N3N2/4K3 w - - 0 1";
    // All three queens reach e1. The one on h4 shares its rank with e4 and its file with h1, so
    // neither letter nor digit is enough and the whole square is written: Qh4e1.
    const std::string queens = "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1";
    // Near the end, the knight on d2 is pinned by the bishop on b4, so it does not count as a twin
    // and Ne4 needs no file. The two Ra8 cases differ by the pawn on h7: without it the king has a
    // way out, and the sign is + instead of #.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {start, "e2e4", "e4"},
        {start, "g1f3", "Nf3"},
        {start, "e2e5", "(illegal move: e2-e5)"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2g1n", "g1=N"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
        {knights, "b2d3", "Nbd3"},
        {knights, "f2d3", "Nfd3"},
        {"7k/8/8/8/8/8/4R3/R3K3 w - - 0 1", "a1a2", "Raa2"},
        {"k7/8/8/8/4R3/8/8/4R1K1 w - - 0 1", "e1e2", "R1e2"},
        {queens, "h4e1", "Qh4e1"},
        {queens, "h4h3", "Q4h3"},
        {queens, "h4g4", "Qhg4"},
        {"4k3/8/8/8/8/8/8/4KQ1Q w - - 0 1", "h1g2", "Qhg2"},
        {"4k3/8/8/8/1b6/8/3N1N2/4K3 w - - 0 1", "f2e4", "Ne4"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
        {"6k1/5pp1/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8+"},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", "Kxd2"},
    };
    for (const auto& [fen, move, san] : cases) {
        const Position position = positionFrom(fen);
        EXPECT_EQ(formatSanMove(position, moveFrom(move)), san) << fen << ' ' << move;
        // The bracketed text for an illegal move is a message, not notation, so only the other
        // cases are read back.
        if (!san.starts_with('(')) {
            EXPECT_EQ(parseSanMove(san, position), moveFrom(move)) << fen << ' ' << san;
        }
    }
}

TEST(PgnWriter, TellsWhichTwinsCouldMakeTheMove) {
    const Position queens = positionFrom("1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1");
    EXPECT_EQ(getSanAmbiguity(queens, moveFrom("h4e1")), AMBIGUOUS | SAME_FILE | SAME_RANK);
    EXPECT_EQ(getSanAmbiguity(queens, moveFrom("h4h3")), AMBIGUOUS | SAME_FILE);
    EXPECT_EQ(getSanAmbiguity(queens, moveFrom("h4g4")), AMBIGUOUS | SAME_RANK);
    // The queen on h1 is blocked by the moving queen itself and the one on e4 has no line to h8,
    // so not even AMBIGUOUS is set.
    EXPECT_EQ(getSanAmbiguity(queens, moveFrom("h4h8")), 0);
}

// A failed parse is recorded with EXPECT because GoogleTest's ASSERT macros return without a value
// and cannot be used here. The caller then goes on with whatever the game holds.
PgnGame gameFrom(std::string_view text) {
    PgnGame game;
    EXPECT_EQ(parseGame(text, game), std::nullopt) << text;
    return game;
}

TEST(PgnWriter, WritesMoveText) {
    // In the third case two variations side by side come back nested, and Black's move after a
    // closed bracket repeats its number as "1... e5". In the last case a comment before e5 brings
    // no such repeat.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1. e4 e5 2. Nf3 1-0", "1. e4 e5 2. Nf3 1-0"},
        {"1. e4 c5 (1... e5 2. Nf3) 2. Nf3 *", "1. e4 c5 (1... e5 2. Nf3) 2. Nf3 *"},
        {"1. e4 (1. d4) (1. c4) e5 *", "1. e4 (1. d4 (1. c4)) 1... e5 *"},
        {"1.e4 $1 {best by test}  e5 $2 $14 2.Nf3 *", "1. e4 $1 {best by test} e5 $2 $14 2. Nf3 *"},
    };
    for (const auto& [input, output] : cases) {
        const PgnGame game = gameFrom("[Result \"x\"]\n\n" + input);
        // The result is passed in by the caller, so it is cut from the expected text: the last
        // word of "1. e4 e5 2. Nf3 1-0" gives "1-0".
        const auto end = output.rfind(' ');
        EXPECT_EQ(generateMoveText(game.firstMove.get(), output.substr(end + 1)), output) << input;
    }

    const PgnGame fromBlack =
        gameFrom("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 12\"]\n\n12... Kd7 13. Kd2");
    // Numbering starts from the FEN's move 12 with Black to move, and an empty result leaves no
    // trailing space.
    EXPECT_EQ(generateMoveText(fromBlack.firstMove.get(), ""), "12... Kd7 13. Kd2");
}

// Each alternative of a move is written inside the one before it, so the text nests as deep as the
// move has alternatives; nothing in the writer may take a frame per level.
TEST(PgnWriter, WritesAMoveWithVeryManyAlternatives) {
    constexpr int alternatives = 200'000;
    std::string moveText = "1. e4";
    std::string expected = "1. e4";
    for (int i = 0; i < alternatives; ++i) {
        moveText += i % 2 ? " (1. d4)" : " (1. c4)";
        expected += i % 2 ? " (1. d4" : " (1. c4";
    }
    // The input closes each bracket at once, while the expected text closes them all here. Two
    // alternatives would give "(1. c4 (1. d4))".
    expected.append(alternatives, ')');
    expected += " *";
    const PgnGame game = gameFrom("[Result \"*\"]\n\n" + moveText + " *");

    std::string text = generateMoveText(game.firstMove.get(), "*");
    std::ranges::replace(text, '\n', ' ');
    EXPECT_EQ(text, expected);
}

TEST(PgnWriter, WrapsLongMoveText) {
    std::string moves;
    // Twenty rounds of four plies make 80 plies, hence the last move number 40 below.
    for (int i = 0; i < 20; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
    const PgnGame game = gameFrom("[White \"A\"]\n\n" + moves);
    const std::string text = generateMoveText(game.firstMove.get(), "1/2-1/2");
    std::size_t longest = 0;
    for (const std::string& line : split(text, '\n')) longest = std::max(longest, line.size());
    EXPECT_LE(longest, PGN_LINE_WIDTH);
    // Without a lower bound, a writer that put each word on its own line would pass as well.
    EXPECT_GT(longest, PGN_LINE_WIDTH - 8);
    EXPECT_TRUE(text.ends_with("40. Ng1 Ng8 1/2-1/2")) << text;
}

TEST(PgnWriter, WritesTagsInTheirOrder) {
    const PgnGame game =
        gameFrom("[WhiteElo \"2700\"]\n[White \"Tal\"]\n[Result \"1-0\"]\n[Event \"\"]\n\n1. e4 1-0");
    // White and Result come before WhiteElo whatever the input order, and the empty Event is left
    // out.
    EXPECT_EQ(generateGameText(game), "[White \"Tal\"]\n[Result \"1-0\"]\n[WhiteElo \"2700\"]\n\n1. e4 1-0");
}

// What survives being written and read again: tags, moves, numbers, glyphs, comments and variations.
TEST(PgnWriter, WrittenGamesReadBackTheSame) {
    const std::string text =
        "[Event \"Club\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n"
        "1. e4 $1 {the most popular} e5 (1... c5 $14 {sharp} 2. Nf3 (2. c3 d5 (2... Nf6)) 2... d6)\n"
        "(1... e6) 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3\n"
        "Nb8 10. d4 Nbd7 {a long comment that goes on and on so that the line has to be wrapped} 0-1";
    PgnGame game = gameFrom(text);
    const std::string written = generateGameText(game);
    const PgnGame again = gameFrom(written);
    // The first writing may nest and wrap differently from the input, so the comparison is between
    // two writings.
    EXPECT_EQ(generateGameText(again), written);
    // A second variation of a move is written after the first one's first move.
    EXPECT_NE(written.find("e5 (1... c5 $14 {sharp} (1... e6) 2. Nf3 (2. c3 d5\n(2... Nf6)) 2... d6) 2. Nf3"),
              std::string::npos)
        << written;
}

TEST(PgnWriter, ReferenceGamesGiveTheirOwnMoveText) {
    // Line breaks may fall elsewhere; the words must be the same.
    const auto words = [](std::string_view text) {
        std::string joined;
        // The added space keeps the last word of a line apart from the first of the next.
        for (const std::string& line : split(text, '\n')) joined += line + ' ';
        std::vector<std::string> all;
        for (const std::string& word : split(joined, ' '))
            if (!word.empty()) all.push_back(word);
        return all;
    };
    PgnFile pgnFile;
    ASSERT_TRUE(openPgnFile(pgnFile, getDataPath("games.pgn")));
    // With no games the loop would check nothing and the test would pass.
    ASSERT_GT(pgnFile.numberOfGames, 0);
    for (int i = 1; i <= pgnFile.numberOfGames; ++i) {
        const auto game = loadGame(pgnFile, i);
        ASSERT_TRUE(game);
        EXPECT_EQ(words(generateMoveText(game->firstMove.get(), game->tags.result)), words(game->moveText))
            << "game " << i;
    }
}

}  // namespace
}  // namespace ostrelin
