/*
 * Feeds PGN text to the reader at three levels: files split into games by openPgnFile and
 * readGameText, tags looked up by getTagValue, and moves built into a tree by parseGame or
 * parseMoveText. Files are read from disk and again from a named pipe, which a second thread fills
 * while the reader drains it. Trees are compared as text through describeLine. The parsers return
 * no value on success and an error with a message at a move they refuse; a start position they
 * refuse is no error and leaves the tree empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "board/fen.h"
#include "board/legality.h"
#include "board/notation.h"
#include "frontend/pgn/reader.h"
#include "helpers.h"
#include "support/text.h"

namespace ostrelin {
namespace {

// The comment holds an empty line and then what looks like a tag. Splitting at an empty line
// followed by a bracket, without heeding the braces, would make two games of this one.
const std::string game1 =
    "[White \"A\"]\n[Black \"B\"]\n\n1. e4 {a [bracket] in a comment\n\n[Event \"x\"]} e5 1-0";
const std::string game2 = "[White \"C\"]\n\n1. d4 *";
const std::string game3 = "[White \"D\"]\n\n1. c4 *";

// The games of a file, and the same from a pipe, which the reader can't go back in.
std::vector<std::string> readGames(const std::filesystem::path& path) {
    std::vector<std::string> games;
    PgnFile pgnFile;
    // Failures come back as words in the list, so the caller's one comparison of lists shows them
    // too.
    if (!openPgnFile(pgnFile, path)) return {"not opened"};
    for (int i = 1; i <= pgnFile.numberOfGames; ++i)
        games.push_back(readGameText(pgnFile, i).value_or("none"));
    // Games are numbered from 1 to numberOfGames, and the numbers on either side of that range
    // must give no text.
    if (readGameText(pgnFile, pgnFile.numberOfGames + 1) || readGameText(pgnFile, 0))
        games.emplace_back("more");
    return games;
}

// Makes a named pipe and writes the text into it from a thread of its own, for the caller to join once
// it has read the pipe.
std::optional<std::thread> writeToPipe(const std::filesystem::path& fifo, const std::string& text) {
    if (mkfifo(fifo.c_str(), 0600) != 0) return std::nullopt;
    // Opening a named pipe for writing waits until someone opens it for reading, so doing it on
    // the caller's thread would hang. The path is copied into the thread but the text is held by
    // reference, so the text must outlive the join.
    return std::thread([fifo, &text] {
        const File stream = openFile(fifo, "wb");
        if (stream) std::fwrite(text.data(), 1, text.size(), stream.get());
    });
}

std::vector<std::string> readGamesFromPipe(const std::filesystem::path& fifo, const std::string& text) {
    auto writer = writeToPipe(fifo, text);
    if (!writer) return {"no pipe"};
    auto games = readGames(fifo);
    // The join comes after the reading. A text larger than the pipe's buffer keeps the writer
    // waiting until it is read, and joining first would leave both sides waiting for each other.
    writer->join();
    return games;
}

TEST(PgnReader, FindsEveryGameOfAFile) {
    // The filled text below is 8190 bytes long: game2, two bytes for the blank and the opening
    // brace, the row of x, and two for the closing brace and line feed. A mark put after it takes
    // offsets 8190 to 8192, so its last byte lies past the first 8192. If the length of game2
    // changes, the sum still holds.
    const std::string bom = "\xEF\xBB\xBF";
    // A mark of the encoding that falls across the end of the first chunk that is read.
    const std::string filled = game2 + " {" + std::string(8190 - game2.size() - 4, 'x') + "}\n";
    // Escape lines and empty lines take turns, 300 of each and 6300 bytes in all. None of them may
    // end a game, though an empty line between tags and moves, or after moves, usually matters to
    // the split.
    std::string filler;
    for (int line = 0; line < 600; ++line) filler += line % 2 ? "\r\n" : "% from a database\r\n";
    const std::string spread = "[White \"A\"]\n" + filler + "\n1. e4" + std::string(10000, ' ') + "e5 *";
    struct Case {
        std::string name, text;
        std::vector<std::string> games;
    };
    // The expected games are the file's own bytes. Line ends and escape lines inside a game stay
    // as they stand, while blanks around it, marks of the encoding, zero bytes and text before the
    // first game are dropped. A tag line after an empty line starts a new game even if the tags
    // before had no moves. Braces and semicolons inside a quoted tag value open no comment, and a
    // second opening brace inside a comment does not nest.
    const std::vector<Case> cases = {
        {"one blank line", game1 + "\n\n" + game2 + "\n\n" + game3 + "\n", {game1, game2, game3}},
        {"three blank lines", game1 + "\n\n\n\n" + game2 + "\n \n\n" + game3, {game1, game2, game3}},
        {"carriage returns",
         "[White \"A\"]\r\n\r\n1. e4 *\r\n\r\n" + game2,
         {"[White \"A\"]\r\n\r\n1. e4 *", game2}},
        {"carriage returns alone",
         "[White \"A\"]\r\r1. e4 *\r\r" + game2 + "\r \r\r" + game3,
         {"[White \"A\"]\r\r1. e4 *", game2, game3}},
        {"two carriage returns and a line feed",
         "[White \"A\"]\r\r\n[Black \"B\"]\r\r\n\r\r\n1. e4 *\r\r\n\r\r\n" + game2,
         {"[White \"A\"]\r\r\n[Black \"B\"]\r\r\n\r\r\n1. e4 *", game2}},
        {"a line feed and a carriage return",
         "[White \"A\"]\n\r[Black \"B\"]\n\r\n\r1. e4 *\n\r\n\r" + game2,
         {"[White \"A\"]\n\r[Black \"B\"]\n\r\n\r1. e4 *", game2}},
        {"line ends of every kind",
         game2 + "\r\n\r" + game3 + "\n\r" + game1 + "\r\n" + game2,
         {game2, game3, game1, game2}},
        {"no blank line", game2 + "\n" + game3 + "\n\n", {game2, game3}},
        {"tags without moves",
         "[White \"A\"]\n[Black \"B\"]\n\n" + game2,
         {"[White \"A\"]\n[Black \"B\"]", game2}},
        {"escape lines",
         "% from a database [x]\n" + game2 + "\n%{ [y]\n" + game3,
         {game2 + "\n%{ [y]", game3}},
        {"comments to the end of a line",
         game2 + " ; a { or a\n" + game3 + " ;\n[White \"E\"] {\n\n[Event \"x\"]}",
         {game2 + " ; a { or a", game3 + " ;", "[White \"E\"] {\n\n[Event \"x\"]}"}},
        {"text before the first game", "Games of 1999\n" + game2, {game2}},
        {"byte-order mark", bom + game1 + "\n\n" + game2, {game1, game2}},
        {"byte-order marks of files put together", bom + game2 + "\n" + bom + game3 + bom, {game2, game3}},
        {"byte-order mark across chunks", filled + bom + game3, {filled.substr(0, filled.size() - 1), game3}},
        {"byte-order mark alone", bom, {}},
        {"zero bytes",
         std::string(20000, '\0') + game2 + '\n' + std::string(20000, '\0') + "\n" + game3,
         {game2, game3}},
        {"empty", "", {}},
        {"a brace in a comment",
         "[White \"C\"]\n\n1. d4 { see { here } *\n\n" + game3,
         {"[White \"C\"]\n\n1. d4 { see { here } *", game3}},
        {"a brace in a tag value",
         "[Event \"Club {Blitz\"]\n" + game2 + "\n\n" + game3,
         {"[Event \"Club {Blitz\"]\n" + game2, game3}},
        {"a closing brace and a semicolon in tag values",
         "[Event \"}\"]\n[White \"Back;rank [#1]\"]\n\n1. d4 {\n\n[Event \"x\"]}\n" + game3,
         {"[Event \"}\"]\n[White \"Back;rank [#1]\"]\n\n1. d4 {\n\n[Event \"x\"]}", game3}},
        {"a semicolon in a tag value before 4 KB of blanks",
         "[White \"Back;rank [#1]\"]" + std::string(4096, ' ') + "\n[Black \"B\"]\n\n1. d4 *\n" + game3,
         {"[White \"Back;rank [#1]\"]" + std::string(4096, ' ') + "\n[Black \"B\"]\n\n1. d4 *", game3}},
        {"a quote in a tag value",
         "[White \"A \\\"{\\\" B\"]\n\n1. d4 *\n" + game3,
         {"[White \"A \\\"{\\\" B\"]\n\n1. d4 *", game3}},
        {"a tab on the line after the tags", "[White \"A\"]\n\t\n" + game2, {"[White \"A\"]", game2}},
        {"a form feed on the line after the tags", "[White \"A\"]\n\f\n" + game2, {"[White \"A\"]", game2}},
        {"blanks and a tab on the line after the tags",
         "[White \"A\"]\n  \t \n" + game2,
         {"[White \"A\"]", game2}},
        {"moves right after the tags",
         "[White \"A\"]\n1. e4 *\n[White \"B\"]\n[Black \"C\"]\n1. d4 *",
         {"[White \"A\"]\n1. e4 *", "[White \"B\"]\n[Black \"C\"]\n1. d4 *"}},
        {"much between the words",
         spread + "\n" + filler + game2 + "\n; the end\n" + filler,
         {std::string(trimString(spread + "\n" + filler)),
          std::string(trimString(game2 + "\n; the end\n" + filler))}},
    };
    for (const auto& [name, text, games] : cases) {
        // A new directory for each case keeps the pipe's name free, since mkfifo fails on a name
        // that exists.
        TemporaryDirectory directory;
        writeFile(directory.path / "games.pgn", text);
        EXPECT_EQ(readGames(directory.path / "games.pgn"), games) << name;
        EXPECT_EQ(readGamesFromPipe(directory.path / "pipe", text), games) << name << ", from a pipe";
    }
}

TEST(PgnReader, RefusesWhatItCannotRead) {
    TemporaryDirectory directory;
    PgnFile pgnFile;
    EXPECT_FALSE(openPgnFile(pgnFile, directory.path / "missing.pgn"));
    // On Linux fopen can open a directory for reading, and only the first read fails, so a
    // successful open is not proof enough of a readable file.
    EXPECT_FALSE(openPgnFile(pgnFile, directory.path));
}

// A file that shrinks or changes after its games were found gives no text where the games were; the
// games before that place still read.
TEST(PgnReader, TellsAGameThatIsNoLongerWhereItWasFound) {
    const std::string text = game1 + "\n\n" + game2 + "\n\n" + game3 + "\n";
    // The first change leaves three bytes of the third game. The second puts a blank in front and
    // drops the last line feed, so the length stays the same and a check of the size alone would
    // notice nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut in the third game", text.substr(0, text.find(game3) + 3)},
        {"moved by one byte", " " + text.substr(0, text.size() - 1)},
        {"emptied", ""},
    };
    for (const auto& [name, changed] : cases) {
        TemporaryDirectory directory;
        writeFile(directory.path / "games.pgn", text);
        PgnFile pgnFile;
        ASSERT_TRUE(openPgnFile(pgnFile, directory.path / "games.pgn"));
        // The change comes after the games were found and before the first of them is read, so the
        // places noted at opening no longer fit the file.
        writeFile(directory.path / "games.pgn", changed);
        std::vector<std::string> games;
        // The loop ends at the first lost game, so each list holds at most one "lost", at its end.
        for (int i = 1; i <= pgnFile.numberOfGames && !pgnFile.gameLost; ++i)
            games.push_back(readGameText(pgnFile, i).value_or("lost"));
        // Cutting the third game leaves the first two in place. The other changes already spoil
        // the first game, so nothing comes before the loss.
        const std::vector<std::string> expected = name == "cut in the third game"
                                                      ? std::vector<std::string>{game1, game2, "lost"}
                                                      : std::vector<std::string>{"lost"};
        EXPECT_EQ(games, expected) << name;
        EXPECT_TRUE(pgnFile.gameLost) << name;
    }
}

// A record opened anew forgets the games that it kept from a pipe.
TEST(PgnReader, ReadsAFileAfterAPipeInTheSameRecord) {
    TemporaryDirectory directory;
    auto writer = writeToPipe(directory.path / "pipe", game2);
    ASSERT_TRUE(writer);
    PgnFile pgnFile;
    // The result is kept and asserted only after the join. A failed ASSERT_TRUE returns at once,
    // and destroying a thread that can still be joined ends the whole program.
    const bool pipeOpened = openPgnFile(pgnFile, directory.path / "pipe");
    writer->join();
    ASSERT_TRUE(pipeOpened);
    writeFile(directory.path / "games.pgn", game3);
    ASSERT_TRUE(openPgnFile(pgnFile, directory.path / "games.pgn"));
    EXPECT_EQ(readGameText(pgnFile, 1), game3);
}

TEST(PgnReader, GetsTagValuesByTheirWholeName) {
    const std::string longName(300, 'x');
    // An empty value stands for a tag that is absent, unclosed or inside a comment. Values come
    // out as written, with their backslashes. An escaped quote does not close a value, so A\"]
    // leaves the tag open, while in A\\"] the backslash itself is escaped and the quote closes.
    // Plain quotes inside a value are kept when the closing one is followed by the bracket. A
    // brace outside the quotes opens a comment, which swallows the White tag after it.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"[WhiteElo \"2700\"]\n[White \"Tal\"]", "White", "Tal"},
        {"[White \"Tal\"]\n[WhiteElo \"2700\"]", "WhiteElo", "2700"},
        {"[WhiteElo \"2700\"]", "White", ""},
        {"[White \"Tal\"", "White", ""},
        {"[White \"Tal \\\"Misha\\\"\"]", "White", "Tal \\\"Misha\\\""},
        {"[White \"" + longName + "\"]", "White", longName.substr(0, MAX_TAG_LENGTH)},
        {"[Event \"Club {Blitz\"]\n[White \"Tal\"]", "White", "Tal"},
        {"[White \"Back;rank [#1]\"]", "White", "Back;rank [#1]"},
        {"[White \"A \"the\" B\" ]", "White", "A \"the\" B"},
        {"[White \"A\\\\\"]", "White", "A\\\\"},
        {"[White \"A\\\"]\n[Black \"B\"]", "White", ""},
        {"[Event \"x\"]\n{[White \"Comment\"]}\n[White \"Tal\"]", "White", "Tal"},
        {"[Black {\"B\"]\n[White \"Tal\"]}", "White", ""},
        {"[Event \"x\"] [White \"Tal\"]", "White", "Tal"},
    };
    for (const auto& [text, name, value] : cases) EXPECT_EQ(getTagValue(text, name), value) << text;
}

// The moves of a line with its variations, each after the move it replaces: "e2-e4 (d2-d4) e7-e5".
// A second variation of a move hangs from the first one's first move.
std::string describeLine(const MoveNode* node) {
    // Each move is written with a blank before it. The recursive call cuts that blank off with
    // substr(1), which needs a non-empty text; an alternative has at least its own move.
    std::string text;
    for (; node; node = node->nextNode.get()) {
        text += " " + moveToText(getNodeMove(*node));
        if (!node->nag.empty()) text += " " + node->nag;
        if (node->comment) text += " {" + *node->comment + "}";
        // Only the first alternative is taken here. The next one hangs from it and is written by
        // the recursive call, so two variations side by side come out nested.
        if (const MoveNode* alternative = node->alternativeNode.get()) {
            // An alternative replaces this move, so it must share both the predecessor and the
            // position, not follow from the move.
            EXPECT_EQ(alternative->previousNode, node->previousNode) << text;
            EXPECT_EQ(alternative->position, node->position) << text;
            text += " (" + describeLine(alternative).substr(1) + ")";
        }
    }
    return text;
}

TEST(PgnReader, BuildsTheTreeOfMoves) {
    struct Case {
        std::string moveText, tree;
    };
    // Brackets side by side and brackets nested at the same move give the same tree. A later
    // comment on a move replaces the earlier one, a comment before the first move is dropped, and
    // numbered marks such as $1 $14 are gathered. A bracket before the first move has nothing to
    // replace, so its moves join the main line. A percent sign with only blanks before it on its
    // line skips that line, while one further in is passed over alone and the 2. Nf3 after it is
    // read.
    const std::vector<Case> cases = {
        {"1. e4 c5 (1... e5 2. Nf3) 2. Nf3", " e2-e4 c7-c5 (e7-e5 g1-f3) g1-f3"},
        {"1. e4 (1. d4) (1. c4) e5", " e2-e4 (d2-d4 (c2-c4)) e7-e5"},
        {"1. e4 $1 $14 e5", " e2-e4 $1 $14 e7-e5"},
        {"{before} 1. e4 {after} {again} e5", " e2-e4 {again} e7-e5"},
        {"1. e4 () e5 ( ) 2. d4", " e2-e4 e7-e5 d2-d4"},
        {"( 1. e4 e5 ) 2. d4", " e2-e4 e7-e5 d2-d4"},
        {"1. e4 e5) 2. Nf3 (2. d4)) Nc6", " e2-e4 e7-e5 g1-f3 (d2-d4) b8-c6"},
        {"1. e4 ; 1... d5 {\n e5 ; (\r2. Nf3", " e2-e4 e7-e5 g1-f3"},
        {"%start e4\n1. e4\n  % ( 2. d4\n e5 %2. Nf3", " e2-e4 e7-e5 g1-f3"},
        {"1. e4{best} e5(1... c5;\n) 2. Nf3", " e2-e4 {best} e7-e5 (c7-c5) g1-f3"},
        {"1. e4 e5 (1... d5 (1... c5)) 2. Nf3 1-0", " e2-e4 e7-e5 (d7-d5 (c7-c5)) g1-f3"},
        {"1. e4 {never closed", " e2-e4 {never closed}"},
        {"1.e4 1...e5 2.Nf3 1/2-1/2 *", " e2-e4 e7-e5 g1-f3"},
        {"1.\xC2\xA0"
         "e4\te5\f2. Nf3\v",
         " e2-e4 e7-e5 g1-f3"},
        {"1. e4$1 e5!? 2. Nf3 +- \xC2\xB1 ... ! 2... Nc6", " e2-e4 $1 e7-e5 g1-f3 b8-c6"},
        {"1. e4 e5 2. Nf3$2$14{x}", " e2-e4 e7-e5 g1-f3 $2 $14 {x}"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 (4. O-O+!) Nf6",
         " e2-e4 e7-e5 g1-f3 b8-c6 f1-c4 f8-c5 e1-g1 (e1-g1) g8-f6"},
    };
    for (const auto& [moveText, tree] : cases) {
        PgnGame game;
        ASSERT_EQ(parseGame("[White \"A\"]\n\n" + moveText, game), std::nullopt) << moveText;
        EXPECT_EQ(describeLine(game.firstMove.get()), tree) << moveText;
        // The reader leaves lastMove null even when it has built moves, so code that goes on from
        // there can't take it for the end of the line.
        EXPECT_EQ(game.lastMove, nullptr) << moveText;
    }
}

// What a line of moves passes over is counted for its note.
TEST(PgnReader, CountsTheBracketsItPassesOver) {
    struct Case {
        std::string moveText, tree;
        int unmatched, withoutMove;
    };
    // A bracket that opens before there is a move to replace counts as withoutMove, and its
    // closing bracket is matched with it. In "(1. e4) e5) 2. Nf3" the first pair gives the one
    // withoutMove, and the bracket after e5 has no partner and gives the one unmatched. An
    // ordinary variation adds to neither count.
    const std::vector<Case> cases = {
        {"(1. e4 e5) 2. d4", " e2-e4 e7-e5 d2-d4", 0, 1},
        {"( (1. e4) ) e5 2. d4", " e2-e4 e7-e5 d2-d4", 0, 2},
        {"1. e4 e5) 2. Nf3", " e2-e4 e7-e5 g1-f3", 1, 0},
        {"(1. e4) e5) 2. Nf3", " e2-e4 e7-e5 g1-f3", 1, 1},
        {"1. e4 (1. d4 (1. c4)) e5", " e2-e4 (d2-d4 (c2-c4)) e7-e5", 0, 0},
    };
    for (const auto& [moveText, tree, unmatched, withoutMove] : cases) {
        MoveTree firstMove;
        // The counts start from a new record for each case, so nothing carries over from the case
        // before.
        MoveTextSkips skips;
        ASSERT_EQ(parseMoveText(moveText, positionFrom(START_FEN), firstMove, skips), std::nullopt)
            << moveText;
        EXPECT_EQ(describeLine(firstMove.get()), tree) << moveText;
        EXPECT_EQ(skips.unmatchedBrackets, unmatched) << moveText;
        EXPECT_EQ(skips.bracketsWithoutMove, withoutMove) << moveText;
    }
}

// A side that passes ends the line as it is read: the rest of a variation is passed over, and a main
// line keeps the moves before the pass and says that it held one.
TEST(PgnReader, EndsALineAtANullMove) {
    struct Case {
        std::string moveText, tree;
        bool nullMoveInMainLine;
    };
    // A pass is written -- or Z0. A variation that begins with one leaves no alternative, while
    // one that passes later keeps its earlier moves: 1... Nc6 stays and 2. Z0 goes. Passing over
    // the rest must still pair brackets and skip comments, since the bracket in {a (} or after a
    // semicolon would otherwise end the variation at the wrong place. A pass inside a variation
    // does not set the flag of the main line.
    const std::vector<Case> cases = {
        {"1. Nc3 Nf6 2. -- Nd5 3. Nxd5 1-0", " b1-c3 g8-f6", true},
        {"1. Nc3 Nf6 2.Z0 (2. e4) Nd5", " b1-c3 g8-f6", true},
        {"1. e4 e5 (1... -- 2. Qh5 (2. d4 {a (}) Nc6) 2. Nf3", " e2-e4 e7-e5 g1-f3", false},
        {"1. e4 e5 (1... Nc6 2. Z0 Nf6 (2... d5)) (1... c5 2. --) 2. Nf3 Nc6",
         " e2-e4 e7-e5 (b8-c6 (c7-c5)) g1-f3 b8-c6", false},
        {"1. e4 (1. d4 d5 (1... -- 2. c4 ; )\n ) 2. c4) e5", " e2-e4 (d2-d4 d7-d5 c2-c4) e7-e5", false},
    };
    for (const auto& [moveText, tree, nullMoveInMainLine] : cases) {
        PgnGame game;
        ASSERT_EQ(parseGame("[White \"A\"]\n\n" + moveText, game), std::nullopt) << moveText;
        EXPECT_EQ(describeLine(game.firstMove.get()), tree) << moveText;
        EXPECT_EQ(game.mainLineHasNullMove, nullMoveInMainLine) << moveText;
    }
}

TEST(PgnReader, NumbersTheMovesItReads) {
    PgnGame game;
    ASSERT_EQ(
        parseGame("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 7\"]\n\n7... Kd7 8. Kd2 Kc6", game),
        std::nullopt);
    std::vector<int> numbers;
    for (const MoveNode* node = game.firstMove.get(); node; node = node->nextNode.get())
        numbers.push_back(node->position.moveNumber);
    // A node carries the number its move is played under, which rises after Black's move. From
    // Black to move at 7, Kd7 has 7, then Kd2 and Kc6 both have 8.
    EXPECT_EQ(numbers, (std::vector<int>{7, 8, 8}));
}

// Variations nested deeper than the reader goes are passed over whole, and the line goes on after them.
TEST(PgnReader, LeavesOutVariationsNestedTooDeeply) {
    std::string moveText = "1. e4";
    // The loop opens one bracket more than MAX_VARIATION_DEPTH, so exactly the innermost is too
    // deep.
    for (int i = 0; i <= MAX_VARIATION_DEPTH; ++i) moveText += " (1. d4";
    // The text to be passed over holds brackets in both kinds of comment, a variation of its own
    // and a semicolon inside braces. Taking any of these at face value would upset the count of
    // brackets, and the closing ones below would no longer fit.
    moveText += " {a ( and a ) in a comment} ; a ) in a comment to the end of a line\n(1. c4) 1... d5 {;}";
    for (int i = 0; i <= MAX_VARIATION_DEPTH; ++i) moveText += ")";
    moveText += " 1... e5 (1... c5 (1... c6)) *";

    PgnGame game;
    MoveTextSkips skips;
    ASSERT_EQ(parseMoveText(moveText, positionFrom(START_FEN), game.firstMove, skips), std::nullopt);
    // The variation inside the one passed over is not counted again.
    EXPECT_EQ(skips.deepVariations, 1);
    EXPECT_EQ(skips.unmatchedBrackets, 0);
    int alternatives = 0;
    // Each 1. d4 replaces the same first move, so the nesting becomes one flat chain of
    // alternatives. An empty nextNode shows that nothing from the skipped text, such as 1... d5,
    // was hung on to it.
    for (const MoveNode* node = game.firstMove->alternativeNode.get(); node;
         node = node->alternativeNode.get()) {
        EXPECT_EQ(node->nextNode, nullptr) << alternatives;
        ++alternatives;
    }
    EXPECT_EQ(alternatives, MAX_VARIATION_DEPTH);
    // With the chain cut away, the rest can be compared as text. Its variations are two deep,
    // which shows that the depth came down again with the closing brackets.
    game.firstMove->alternativeNode.reset();
    EXPECT_EQ(describeLine(game.firstMove.get()), " e2-e4 e7-e5 (c7-c5 (c7-c6))");
}

TEST(PgnReader, StopsAtBadInput) {
    const std::string longWord(40, 'e');
    // The number in a message comes from the position, so Black's move gets three dots: 1... Nf5.
    // A word of 40 letters is cut to 32. Control bytes become question marks, here one each for
    // escape, bell and delete, while the bytes of other UTF-8 signs stay. An illegal move inside a
    // variation stops the whole game as well.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1. e4 e5 2. Ke3 Nf6 3. Nf3 1-0", "### Illegal move: 2. Ke3\n"},
        {"1. e4 Nf5 2. d4", "### Illegal move: 1... Nf5\n"},
        {"1. e4 e5 2. Ni9", "### Illegal move: 2. Ni9\n"},
        {"1. e8", "### Illegal move: 1. e8\n"},
        {"1. e4 (1. e5) e5", "### Illegal move: 1. e5\n"},
        {"1. e4 e5 2. Q", "### Illegal move: 2. Q\n"},
        {"1. e4 e5 2. nf3", "### Illegal move: 2. nf3\n"},
        {"1. Pe4", "### Illegal move: 1. Pe4\n"},
        {"1. e4 e5 2. Zf3", "### Illegal move: 2. Zf3\n"},
        {"1. " + longWord, "### Illegal move: 1. " + longWord.substr(0, 32) + "\n"},
        {"1. e4e5 Nf6 2. d4", "### Illegal move: 1. e4e5\n"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0-0 Nf6", "### Illegal move: 4. 0-0-0\n"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. Ke1g1", "### Illegal move: 4. Ke1g1\n"},
        {"1. \xE2\x99\x98"
         "f3",
         "### Illegal move: 1. \xE2\x99\x98"
         "f3\n"},
        {"1. Nf3\xC2\xB1 d5", "### Illegal move: 1. Nf3\xC2\xB1\n"},
        {"1.e4 e5 2.e.p.", "### Illegal move: 2. e.p.\n"},
        {"1. e4 e5 2. N\x1B[2J\x07\x7F"
         "f3",
         "### Illegal move: 2. N?[2J??f3\n"},
    };
    for (const auto& [moveText, message] : cases) {
        PgnGame game;
        const auto error = parseGame("[White \"A\"]\n\n" + moveText, game);
        // This check has to be fatal, because the next line reads through the error.
        ASSERT_NE(error, std::nullopt) << moveText;
        EXPECT_EQ(error->message, message) << moveText;
    }
}

// The moves begin after an empty line that follows the tags, or at the first line after them that is not
// a tag line, whatever ends the lines; a line of blanks is empty.
TEST(PgnReader, FindsTheMovesAfterTheTags) {
    // The expected text has lost the blanks and line ends around it but keeps those within. An
    // empty line inside a comment between or after the tags does not end them, as with {x, an
    // empty line and y}.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[White \"A\"]\n[Black \"B\"]\n\n1. e4\n\n{x}", "1. e4\n\n{x}"},
        {"[White \"A\"]\r\n[Black \"B\"]\r\n\r\n1. e4\r\n", "1. e4"},
        {"[White \"A\"]\r[Black \"B\"]\r\r1. e4 {\r\r}", "1. e4 {\r\r}"},
        {"[White \"A\"]\r\r\n[Black \"B\"]\r\r\n\r\r\n1. e4\r\r\n", "1. e4"},
        {"[White \"A\"]\n\r[Black \"B\"]\n\r\n\r1. e4", "1. e4"},
        {"[White \"A\"]\r\n[Black \"B\"]\n\r\n1. e4", "1. e4"},
        {"[White \"A\"]\n[Black \"B\"]\n \n1. e4", "1. e4"},
        {"[White \"A\"]\r\n[Black \"B\"]\r\n\r1. e4", "1. e4"},
        {"[White \"A\"]\r\n[Black \"B\"]\r\r\n1. e4", "1. e4"},
        {"[White \"A\"]\r\n[Black \"B\"]\n1. e4", "1. e4"},
        {"[White \"A\"]\n[Black \"B\"]\n\t\n{x}\n1. e4", "{x}\n1. e4"},
        {"[White \"A\"]\n[Black \"B\"]\n\f\n1. e4", "1. e4"},
        {"[White \"A\"]\n[Black \"B\"]\n  \t \n1. e4", "1. e4"},
        {"[White \"A\"]\n{between the tags}\n; and more\n[Black \"B\"]\n1. e4", "1. e4"},
        {"[White \"A\"]\n\t[Black \"B\"] {x\n\ny}\n1. e4", "1. e4"},
    };
    for (const auto& [text, moveText] : cases) {
        PgnGame game;
        ASSERT_EQ(parseGame(text, game), std::nullopt) << text;
        // Black is the last tag in each case, so its value shows that the tags were read to their
        // end.
        EXPECT_EQ(game.tags.black, "B") << text;
        EXPECT_EQ(game.moveText, moveText) << text;
        EXPECT_EQ(game.firstMove != nullptr, !moveText.empty()) << text;
    }
}

TEST(PgnReader, KeepsTagsOfAGameWithoutMoves) {
    PgnGame game;
    // Moves on the same line as the last tag are not read, and that is no error.
    EXPECT_EQ(parseGame("[White \"A\"]\n[Black \"B\"] 1. e4", game), std::nullopt);
    EXPECT_EQ(game.tags.white, "A");
    EXPECT_EQ(game.tags.black, "B");
    EXPECT_EQ(game.firstMove, nullptr);

    // A start position that is refused leaves the moves unread.
    EXPECT_EQ(parseGame("[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4", game), std::nullopt);
    EXPECT_EQ(game.firstMove, nullptr);
    EXPECT_EQ(game.moveText, "1. e4");

    // So does a game of another kind than chess, whose moves chess need not allow.
    for (const std::string variant : {"Standard", "Chess", "From Position", "Atomic", "Crazyhouse"}) {
        // The drop N@f3 tells the two apart: read as chess it is illegal, while a game of another
        // kind gives no error because its moves are not tried.
        const bool chess = variant != "Atomic" && variant != "Crazyhouse";
        const auto error = parseGame("[Variant \"" + variant + "\"]\n\n1. e4 d5 2. exd5 Qxd5 3. N@f3", game);
        EXPECT_EQ(error ? error->message : "", chess ? "### Illegal move: 3. N@f3\n" : "") << variant;
        EXPECT_EQ(game.tags.variant, variant);
        // An illegal move does not clear the tree: the chess cases fail at 3. N@f3 and still have
        // their first move.
        EXPECT_EQ(game.firstMove != nullptr, chess) << variant;
    }
}

}  // namespace
}  // namespace ostrelin
