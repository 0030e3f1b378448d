// Damaged input from outside: command lines and PGN files mutated at random, from a fixed seed, fed to
// the real programs. Whatever arrives, the engine stays alive and answers, and the batch modes end with
// one of their own statuses; under the sanitizers any fault on the way ends the program and fails here.
#include <gtest/gtest.h>

#include <algorithm>

#include "end_to_end/process.h"
#include "frontend/uci/words.h"
#include "mutator.h"
#include "support/text.h"

namespace ostrelin {
namespace {

using MutatedInputTest = ProgramTest;

// Each round damages a copy of one of these. Some are out of range or name a position without a
// legal move even before that, so that damage also starts from the edges.
const std::vector<std::string_view> commandLines = {
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1",
    "position fen 8/P7/8/8/8/8/k6p/7K w - - 0 1 moves a7a8q h2h1n",
    "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1c1 e8g8",
    "position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3 moves e5f6",
    "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "position fen 4k3/8/8/8/8/8/8/4K3 w - - 150 99999",
    "go wtime 1000 btime 1000 winc 10 binc 10 movestogo 40",
    "go wtime 0 btime -100",
    "go movetime 20",
    "go infinite",
    "go ponder wtime 100 btime 100",
    "go depth 3",
    "go nodes 500",
    "go mate 1",
    "setoption name Hash value 8",
    "setoption name NalimovPath value .",
    "setoption name NalimovCache value 1",
    "setoption name Ponder value false",
    "setoption name Number Of Threads value 3",
    "setoption name Value Knight Opening value 99999",
    "setoption name Value Bishop pair Endgame value -1",
    "setoption name Threat Limit value 0",
    "ucinewgame",
    "ponderhit",
    "stop",
    "uci",
};

// Fragments for the mutator to work with. The long numbers lie just outside 32 bits on either
// side, and the longest does not fit into 64 bits either. The view that starts with a zero byte
// needs its length of 5, as without it the view would end at that byte and be empty.
const std::vector<std::string_view> commandPieces = {
    "position",
    "startpos",
    "fen",
    "moves",
    "go",
    "stop",
    "ponderhit",
    "isready",
    "setoption",
    "name",
    "value",
    "wtime",
    "btime",
    "winc",
    "movestogo",
    "movetime",
    "mate",
    "infinite",
    "ponder",
    "0",
    "-1",
    "2147483648",
    "-2147483649",
    "99999999999999999999",
    "a7a8q",
    "a7a8Q",
    "a7a8k",
    "e1g1",
    "i2i4",
    "a0a1",
    "e2e9",
    "0000",
    "e2",
    "e2e4e4e4",
    std::string_view("\0e2e4", 5),
    "\t",
    "\r",
};

// "go mate" ignores "stop", and a long one would outlast the test.
bool isLongMateTask(std::string_view line) {
    return findWord(line, "go") && getIntAfter(line, "mate", 0) > 1;
}

// True if the first word of the line is exactly this one: "  go depth 3" starts with "go", "gone"
// does not.
bool startsWord(std::string_view line, std::string_view word) {
    // For an empty or blank line the search returns npos, which substr would answer with an
    // exception; the smaller of the two gives an empty rest instead.
    const std::string_view rest = line.substr(std::min(line.find_first_not_of(" \t\r\v\f"), line.size()));
    return rest.starts_with(word) &&
           (rest.size() == word.size() ||
            std::string_view(" \t\r\v\f").find(rest[word.size()]) != std::string_view::npos);
}

// After each damaged line comes "isready", and its "readyok" is the sign of life. A program that
// has ended or fallen silent makes readUntil throw, and the message then shows the line that did
// it.
TEST_P(MutatedInputTest, DamagedCommandsLeaveTheEngineAnswering) {
    Mutator mutator(20261230);
    Process engine = start();
    for (int round = 0; round < 3000; ++round) {
        std::string line = mutator.mutate(std::string(mutator.pick(commandLines)), commandPieces);
        // A line feed inside would make two commands of one line, and the checks below look only
        // at the start of the first: a "quit" after it would slip through.
        std::ranges::replace(line, '\n', ' ');
        if (round % 100 == 99) line += " " + std::string(9000, 'x');  // longer than a line is read
        // Damage can produce a "quit", after which no answer could come. The line is dropped only
        // after it was made, so the random sequence runs on unchanged.
        if (startsWord(line, "quit") || isLongMateTask(line)) continue;

        engine.send(line);
        // The search may have no limit of its own, as with "go infinite", and would otherwise run
        // on into the next rounds.
        if (startsWord(line, "go")) engine.send("stop");
        engine.send("isready");
        ASSERT_NO_THROW(engine.readUntil("readyok")) << "round " << round << ": " << line;
    }
    // The status is checked as the test ends: the destructor of Process waits for the program and
    // expects 0.
    engine.send("quit");
}

// Has nested variations, a comment in braces, numeric marks and a "!" standing apart, so that
// damage falls on each kind of notation.
const std::string gameText =
    "[Event \"Mutated\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 (1... c5 2. Nf3 {Sicilian} (2. c3 $1) d6) 2. Nf3 Nc6 $14 3. Bb5 a6 ! 4. Ba4 Nf6 5. O-O Be7 "
    "6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 "
    "15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 18. Bxe7 Qxe7 19. exd6 Qf6 20. Nbd2 Nxd6 21. Nc4 Nxc4 22. Bxc4 "
    "Nb6 23. Ne5 Rae8 24. Bxf7+ Rxf7 25. Nxf7 Rxe1+ 26. Qxe1 Kxf7 27. Qe3 Qg5 28. Qxg5 hxg5 29. b3 Ke6 "
    "30. a3 Kd6 31. axb4 cxb4 32. Ra5 Nd5 33. f3 Bc8 34. Kf2 Bf5 35. Ra7 g6 36. Ra6+ Kc5 37. Ke1 Nf4 38. "
    "g3 Nxh3 39. Kd2 Kb5 40. Rd6 Kc5 41. Ra6 Nf2 42. g4 Bd3 43. Re6 1-0\n";

const std::string promotionText =
    "[SetUp \"1\"]\n[FEN \"r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1\"]\n[Result \"*\"]\n\n"
    "1. O-O O-O-O 2. bxa8=N gxh1=Q+ 3. Kxh1 *\n";

// The "[#1]" in the White tag is the length that hasLongMateProblem reads.
const std::string problemText =
    "[White \"Mate [#1]\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1\"]\n\n"
    "1. Re8# (1. Rd8# $1) *\n";

// A long mate problem would run for minutes.
bool hasLongMateProblem(std::string_view file) {
    // Looks at each "[#" in turn, since a file can hold several problems and damage may have
    // lengthened any of them: "[#1]" passes, "[#11]" does not.
    for (std::size_t at = file.find("[#"); at != std::string_view::npos; at = file.find("[#", at + 1))
        if (parseInteger(file.substr(at + 2)) > 1) return true;
    return false;
}

// Several games, some of them damaged; an illegal move halts the program, which waits for a key.
std::string makePgnFile(Mutator& mutator, const std::vector<std::string>& games) {
    std::string file;
    // The added 1 keeps the file from being without a game.
    for (std::size_t count = 1 + mutator.below(4); count > 0; --count) {
        const std::string& game = mutator.pick(games);
        file += (mutator.below(2) == 0 ? mutator.mutate(game, pgnDamage) : game) + "\n\n";
    }
    return file;
}

TEST_P(MutatedInputTest, DamagedGamesEndTheBatchModesCleanly) {
    Mutator mutator(4107);
    for (int round = 0; round < 24; ++round) {
        // Rounds 0, 3, 6 and so on up to 21 run mate problems, the other sixteen run games.
        const bool suite = round % 3 == 0;
        std::string file = suite ? makePgnFile(mutator, {problemText, problemText})
                                 : makePgnFile(mutator, {gameText, promotionText});
        if (suite && hasLongMateProblem(file)) continue;
        writeFile(directory.path / "input.pgn", file);

        const std::string input = (directory.path / "input.pgn").string();
        Process program = start(suite ? std::vector<std::string>{"-t", input, "-d"}
                                      : std::vector<std::string>{"-t", "/dev/null", "-b", input});
        program.send("");  // the key that a halt waits for
        // Calling finish here also keeps the destructor from expecting 0, which would fail the
        // runs that rightly end with 255.
        const int status = program.finish().status;
        // A program killed by a signal gives 128 plus its number, so a segmentation fault shows as
        // 139 and fails.
        EXPECT_TRUE(status == 0 || status == 255) << "round " << round << " ended with " << status << ":\n"
                                                  << file;
    }
}

RUN_FOR_EACH_PROGRAM(MutatedInputTest);

}  // namespace
}  // namespace ostrelin
