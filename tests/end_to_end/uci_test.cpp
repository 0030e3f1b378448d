// The engine as a front end sees it: the real programs, driven over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ranges>

#include "board/fen.h"
#include "board/legality.h"
#include "board/make_move.h"
#include "end_to_end/process.h"

namespace ostrelin {
namespace {

// The move as the protocol writes it: two squares and a lower-case promotion letter. Upper case is
// not a UCI move, and a tournament manager scores it as an illegal move.
bool isLegalUciMove(const Position& position, std::string_view text) {
    const bool wellFormed =
        (text.size() == 4 ||
         (text.size() == 5 && std::string_view("qrbn").find(text[4]) != std::string_view::npos));
    return wellFormed && moveIsLegal(position, moveFrom(text));
}

bool hasLegalMove(const Position& position) {
    for (int from = A1; from <= H8; ++from)
        for (int to = A1; to <= H8; ++to)
            for (Piece promotion : {NO_PIECE, QUEEN, ROOK, BISHOP, KNIGHT})
                if (moveIsLegal(position, getPackedMove(Square(from), Square(to), promotion))) return true;
    return false;
}

struct Answer {
    std::string move;
    std::string ponder;  // empty when none is offered
};

// The word after a field's name, or nothing.
std::string getField(const std::string& line, std::string_view name) {
    const std::vector<std::string> words = split(line, ' ');
    const auto field = std::ranges::find(words, name);
    return field == words.end() || field + 1 == words.end() ? "" : *(field + 1);
}

// Reports show at most eight moves of a principal variation, and show them last: front ends take all
// that follows "pv" for moves.
void expectShortLines(const Lines& lines) {
    for (const std::string& line : lines) {
        const std::size_t first = line.find(" pv ");
        if (first == std::string::npos) continue;
        const std::string moves = line.substr(first + 4);
        EXPECT_LE(std::ranges::count(moves, ' '), 7) << line;
        for (const std::string& move : split(moves, ' '))
            EXPECT_TRUE(move.size() == 4 || move.size() == 5) << line;
    }
}

// Reads up to the "bestmove" line.
Answer readAnswer(Process& engine) {
    const Lines lines = engine.readUntil("bestmove");
    expectShortLines(lines);
    const std::vector<std::string> words = split(lines.back(), ' ');
    EXPECT_TRUE(words.size() == 2 || (words.size() == 4 && words[2] == "ponder")) << lines.back();
    return {words.at(1), words.size() == 4 ? words[3] : ""};
}

// The answer is legal, and so is the reply it expects.
void expectLegalAnswer(const Answer& answer, const Position& position) {
    EXPECT_TRUE(isLegalUciMove(position, answer.move)) << writeFen(position) << ' ' << answer.move;
    if (answer.ponder.empty()) return;
    Position after = position;
    playMove(after, moveFrom(answer.move));
    EXPECT_TRUE(isLegalUciMove(after, answer.ponder))
        << writeFen(position) << ' ' << answer.move << ' ' << answer.ponder;
}

// Built on first use: the attack tables are filled only when the tests start.
Position startPosition() {
    return positionFrom(START_FEN);
}

// A mate in one that only a promotion gives, to a queen or a rook.
constexpr std::string_view promotionMate = "7k/P7/7K/8/8/8/8/6R1 w - - 0 1";

// Milliseconds as the engine reads them, from the same clock.
long long readClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

using UciTest = ProgramTest;
RUN_FOR_EACH_PROGRAM(UciTest);

TEST_P(UciTest, IntroducesItselfAndItsOptions) {
    const std::string version = is32Bit() ? "1.3.5 ZT Linux" : "1.3.5 Linux";
    const Lines expected = {
        "id name Ostrelin " + version,
        "id author Orwin Maddax",
        "option name Hash type spin default 16 min 8 max 4096",
        "option name NalimovPath type string default <empty>",
        "option name NalimovCache type spin default 4 min 1 max 64",
        "option name Ponder type check default true",
        "option name Number Of Threads type spin default 1 min 1 max 4",
        "option name Value Pawn Opening type spin default 75 min 67 max 82",
        "option name Value Pawn Endgame type spin default 90 min 81 max 99",
        "option name Value Knight Opening type spin default 350 min 315 max 385",
        "option name Value Knight Endgame type spin default 330 min 297 max 363",
        "option name Value Bishop Opening type spin default 350 min 315 max 385",
        "option name Value Bishop Endgame type spin default 330 min 297 max 363",
        "option name Value Rook Opening type spin default 500 min 450 max 550",
        "option name Value Rook Endgame type spin default 520 min 468 max 572",
        "option name Value Queen Opening type spin default 975 min 877 max 1072",
        "option name Value Queen Endgame type spin default 975 min 877 max 1072",
        "option name Value Bishop pair Opening type spin default 50 min 45 max 55",
        "option name Value Bishop pair Endgame type spin default 70 min 63 max 77",
        "option name Threat Limit type spin default 90 min 1 max 1072",
        "uciok",
    };
    Process engine = start();
    engine.send("uci");
    EXPECT_EQ(engine.readUntil("uciok"), expected);

    // What is no command gets no reply: the next line is the answer to "isready".
    for (const char* line : {"", "   \t", "nonsense", "UCI", "go{ infinite}", "isready"}) engine.send(line);
    EXPECT_EQ(engine.readUntil("readyok"), Lines{"readyok"});
}

// Every option, with good values, bad ones and lines that name no option. None of them is answered,
// and the engine plays on; the log names each option that the engine does not have, as sent, and each
// value that an option cannot take.
TEST_P(UciTest, TakesEveryOptionSilently) {
    const std::string folder = directory.path.string();
    const std::vector<std::string> lines = {
        "setoption name Hash value 2",
        "setoption name Hash value 64",
        "setoption name Hash value lots",
        "setoption name Hash value 64MB",
        "setoption name Hash value",
        "setoption name NalimovPath value " + folder + " " + folder,
        "setoption name NalimovCache value 8",
        "setoption name NalimovCache value 0",
        "setoption name Ponder value false",
        "setoption name Ponder value yes",
        "setoption name Number Of Threads value 9",
        "setoption name Number Of Threads value two",
        "setoption name Value Pawn Opening value 100",
        "setoption name Value Pawn Endgame value 10",
        "setoption name Value Knight Opening value 0",
        "setoption name Value Knight Endgame value 300",
        "setoption name Value Bishop Opening value 360",
        "setoption name Value Bishop Endgame value -5",
        "setoption name Value Rook Opening value 549",
        "setoption name Value Rook Endgame value 470",
        "setoption name Value Queen Opening value 1000",
        "setoption name Value Queen Endgame value 900",
        "setoption name Value Bishop pair Opening value 55",
        "setoption name Value Bishop pair Endgame value 63",
        "setoption name Threat Limit value 1099",
        "setoption name Threat Limit value 5000",
        "setoption name No Such Option value 3",
        "setoption name Threads value 4",
        "setoption value 3 name Hash",
        "setoption name  Hash value 8",
        "setoption name Hash",
        "setoption name Clear Hash",
        "setoption",
    };
    Process engine = start();
    for (const std::string& line : lines) engine.send(line);
    engine.send("isready");
    EXPECT_EQ(engine.readUntil("readyok"), Lines{"readyok"});
    const std::string unknown = "### Unknown option \"";
    const std::string unread = "### No option name and value read from \"";
    Lines logged;
    for (const std::string& line : split(readLog(), '\n'))
        if (line.starts_with("### Unknown option") || line.starts_with("### No option") ||
            line.starts_with("### Option"))
            logged.push_back(line);
    EXPECT_EQ(logged,
              (Lines{"### Option \"Hash\": value \"lots\" is not a number, ignored ###",
                     "### Option \"Hash\": value \"64MB\" is not a number, ignored ###",
                     "### Option \"Hash\" without a value: ignored ###",
                     "### Option \"Ponder\": value \"yes\" is neither true nor false, ignored ###",
                     "### Option \"Number Of Threads\": value \"two\" is not a number, ignored ###",
                     unknown + "No Such Option\": ignored ###", unknown + "Threads\": ignored ###",
                     unread + "setoption value 3 name Hash\": ignored ###", unknown + " Hash\": ignored ###",
                     "### Option \"Hash\" without a value: ignored ###",
                     unknown + "Clear Hash\": ignored ###", unread + "setoption\": ignored ###"}));

    engine.send("position startpos");
    engine.send("go movetime 100");
    expectLegalAnswer(readAnswer(engine), startPosition());
}

// An option that acts ends a running search first, which answers as after "stop"; the table is not
// resized under it. A value that the option cannot take leaves the search running.
TEST_P(UciTest, EndsTheSearchBeforeAnOptionActs) {
    Process engine = start();
    engine.send("position startpos");
    engine.send("go infinite");
    engine.readUntil("info");
    for (const char* line : {"setoption name Hash value abc", "setoption name Number Of Threads value",
                             "setoption name Ponder value 1"})
        engine.send(line);
    engine.send("isready");
    for (const std::string& line : engine.readUntil("readyok"))
        EXPECT_FALSE(line.starts_with("bestmove")) << line;
    engine.send("stop");
    expectLegalAnswer(readAnswer(engine), startPosition());
    for (const char* line :
         {"setoption name Hash value 32", "setoption name Number Of Threads value 3",
          "setoption name Value Rook Endgame value 530", "setoption name Threat Limit value 80"}) {
        engine.send("go infinite");
        engine.readUntil("info");
        engine.send(line);
        expectLegalAnswer(readAnswer(engine), startPosition());
    }
    engine.send("go movetime 100");
    expectLegalAnswer(readAnswer(engine), startPosition());
}

// The endgame tables are opened by "-e" at the start or by the option, and then the search finds
// positions in them.
TEST_P(UciTest, ProbesTheTablesThatAPathListNames) {
    const std::string tables = getDataPath("tables/packed").string();
    const struct {
        std::vector<std::string> arguments;
        std::string option;
        bool probes;
    } cases[] = {
        {{}, "", false},
        {{"-e", tables}, "", true},
        {{}, "setoption name NalimovPath value " + tables + " elsewhere", true},
        {{"-e", tables}, "setoption name NalimovPath value " + directory.path.string(), false},
    };
    for (const auto& [arguments, option, probes] : cases) {
        Process engine = start(arguments);
        if (!option.empty()) engine.send(option);
        engine.send("setoption name NalimovCache value 2");
        engine.send("position fen 8/8/8/4k3/8/8/8/4K2Q w - - 0 1");
        engine.send("go movetime 200");
        const Lines lines = engine.readUntil("bestmove");
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(getField(lines[lines.size() - 2], "tbhits") == "0", !probes)
            << option << ' ' << lines[lines.size() - 2];
    }
}

// The rook mates in 13 moves, as the tables know; every thread probes them.
TEST_P(UciTest, ReportsTheMateDistanceOfTheTables) {
    for (const char* threads : {"1", "4"}) {
        Process engine = start({"-e", getDataPath("tables/packed").string()});
        engine.send(std::string("setoption name Number Of Threads value ") + threads);
        engine.send("position fen 8/2K5/8/8/5k2/8/1R6/8 w - - 0 1");
        engine.send("go movetime 500");
        const Lines lines = engine.readUntil("bestmove");
        ASSERT_GE(lines.size(), 2U);
        const std::string& last = lines[lines.size() - 2];
        EXPECT_NE(last.find(" score mate 13 tbhits "), std::string::npos) << threads << ' ' << last;
        EXPECT_NE(getField(last, "tbhits"), "0") << threads << ' ' << last;
    }
}

// 4096 MB do not fit into the 32-bit program; the x86-64 one cannot have 2^31 MB.
TEST_P(UciTest, KeepsTheOldTableWhenTheNewOneCannotBeHad) {
    Process engine = start();
    engine.send(is32Bit() ? "setoption name Hash value 4096" : "setoption name Hash value 2147483647");
    engine.send("isready");
    EXPECT_EQ(engine.readUntil("readyok"), Lines{"readyok"});
    EXPECT_NE(readLog().find("###"), std::string::npos) << readLog();

    engine.send("position startpos moves e2e4");
    engine.send("go movetime 100");
    Position position = startPosition();
    playMove(position, moveFrom("e2e4"));
    expectLegalAnswer(readAnswer(engine), position);
}

// Each search ends by itself, by its clock; a depth or a node count beside a clock keeps that clock.
TEST_P(UciTest, SearchesUnderEveryKindOfClock) {
    const struct {
        std::string_view moves;
        std::string_view go;
    } cases[] = {
        {"", "go wtime 3000 btime 3000"},
        {"e2e4", "go wtime 3000 btime 2000 winc 100 binc 100"},
        {"e2e4 e7e5", "go wtime 4000 btime 4000 movestogo 2"},
        {"e2e4 e7e5 g1f3", "go btime 1500 wtime 10 movestogo 1"},
        {"d2d4", "go movetime 150"},
        {"d2d4 d7d5", "go"},
        {"d2d4 d7d5 c2c4", "go wtime 100 btime 100"},
        {"c2c4", "go depth 60 movetime 150"},
        {"c2c4 e7e5", "go movetime 150 nodes 100"},
        {"c2c4 e7e5 b1c3", "go nodes 100 wtime 2000 btime 2000"},
        {"c2c4 e7e5 b1c3 g8f6", "go depth 60 wtime 2000 btime 2000 winc 10 binc 10"},
    };
    Process engine = start();
    for (const auto& [moves, go] : cases) {
        Position position = startPosition();
        for (const std::string& move : split(moves, ' ')) playMove(position, moveFrom(move));
        engine.send("position startpos moves " + std::string(moves));
        engine.send(go);
        const Answer answer = readAnswer(engine);
        SCOPED_TRACE(go);
        expectLegalAnswer(answer, position);
    }
}

// Its first iteration takes more than two million nodes, its first root move about nine thousand. The
// first iteration keeps to the clock and to "stop" as the later ones do, so each answer comes in far
// less than the time that the iteration takes to its end. The clocks are scaled to that time as
// measured here, on whatever machine: a move time of an eighth of it, and a clock as long as it, of
// which a move may take at most a quarter.
TEST_P(UciTest, KeepsTheClockInTheFirstIteration) {
    const std::string fen = "rn4nr/pQp3b1/5k1q/Pb1p1ppp/2Pp1PPP/1p2P2R/RP2N1B1/1NB1K3 w - - 2 19";
    const std::string position = "position fen " + fen;
    Process engine = start();
    engine.send(position);
    const long long beforeGo = readClock();
    engine.send("go infinite");
    engine.readUntil("info depth 2 ");
    const long long firstIteration = readClock() - beforeGo;
    engine.send("stop");
    engine.readUntil("bestmove");

    const std::string moveTime = std::to_string(std::max(firstIteration / 8, 1LL));
    const std::string clock = std::to_string(firstIteration);
    const std::vector<std::string> cases[] = {
        {"go movetime " + moveTime},
        {"go wtime " + clock + " btime " + clock},
        {"go infinite", "stop"},
        {"go ponder wtime " + clock + " btime " + clock, "stop"},
    };
    for (const std::vector<std::string>& commands : cases) {
        engine.send("ucinewgame");  // the table holds nothing of the earlier searches
        engine.send("isready");
        engine.readUntil("readyok");
        engine.send(position);
        const long long sent = readClock();
        for (const std::string& command : commands) engine.send(command);
        const Answer answer = readAnswer(engine);
        EXPECT_LT(readClock() - sent, firstIteration / 2)
            << commands.front() << ", first iteration " << firstIteration;
        expectLegalAnswer(answer, positionFrom(fen));
    }
}

// An illegal move ends the list; the log names it and its place, and the search is of the position
// before it.
TEST_P(UciTest, NamesTheMoveThatEndsAList) {
    const struct {
        std::string moves;
        int taken;
        std::string logged;
    } cases[] = {
        {"e2e4 e7e6 e4e6 d7d5", 2, "Illegal move e4e6, move 3 of the list"},
        {"g1f3 x1y2 g8f6", 1, "Illegal move x1y2, move 2 of the list"},
        {"e2e4 e7e5 e1g1", 2, "Illegal move e1g1, move 3 of the list"},
    };
    Process engine = start();
    for (const auto& [moves, taken, logged] : cases) {
        engine.send("position startpos moves " + moves);
        engine.send("go movetime 50");
        Position position = startPosition();
        for (const std::string& move : split(moves, ' ') | std::views::take(taken))
            playMove(position, moveFrom(move));
        expectLegalAnswer(readAnswer(engine), position);
        EXPECT_NE(readLog().find(logged), std::string::npos) << moves << '\n' << readLog();
    }
}

// A search without a limit goes on until "stop", and answers "isready" meanwhile, between whole
// report lines. An idle "stop" is answered with "readyok".
TEST_P(UciTest, StopsOnRequest) {
    Process engine = start();
    engine.send("position startpos");
    for (const char* go : {"go infinite", "go depth 3", "go nodes 1000"}) {
        engine.send(go);
        engine.readUntil("info");
        engine.send("isready");
        for (const std::string& line : engine.readUntil("readyok"))
            EXPECT_TRUE(line == "readyok" || line.starts_with("info ")) << line;
        engine.send("stop");
        expectLegalAnswer(readAnswer(engine), startPosition());
    }
    engine.send("stop");
    EXPECT_EQ(engine.readUntil("readyok"), Lines{"readyok"});
}

// The opponent played the expected move: the search goes on under its clock and ends by itself.
TEST_P(UciTest, PonderhitTurnsAPonderSearchIntoANormalOne) {
    Process engine = start();
    engine.send("position startpos moves e2e4");
    engine.send("go ponder wtime 2000 btime 2000");
    engine.readUntil("info");
    engine.send("ponderhit");
    Position position = startPosition();
    playMove(position, moveFrom("e2e4"));
    expectLegalAnswer(readAnswer(engine), position);
}

TEST_P(UciTest, StopEndsAPonderSearch) {
    Process engine = start();
    engine.send("position startpos");
    engine.send("go ponder wtime 100000 btime 100000");
    engine.readUntil("info");
    engine.send("stop");
    expectLegalAnswer(readAnswer(engine), startPosition());
}

// A ponder search that ends by itself keeps its answer until "stop".
TEST_P(UciTest, HoldsBackTheAnswerOfAFinishedPonderSearch) {
    Process engine = start();
    engine.send(std::string("position fen ") + std::string(promotionMate));
    engine.send("go ponder mate 1");
    engine.readUntil("info");
    engine.send("isready");
    for (const std::string& line : engine.readUntil("readyok"))
        EXPECT_FALSE(line.starts_with("bestmove")) << line;
    engine.send("stop");
    expectLegalAnswer(readAnswer(engine), positionFrom(promotionMate));
}

// "ponderhit" answers a ponder search alone. Each case ends with a "go" on a refused position, which
// is answered at once and only after every earlier search has answered, so all answers are counted.
// A step "info" or "bestmove" waits for that line.
TEST_P(UciTest, IgnoresPonderhitWithoutAPonderSearch) {
    const struct {
        std::vector<std::string> steps;
        int answers;
    } cases[] = {
        {{"ponderhit"}, 0},  // before any search
        {{"go movetime 100", "bestmove", "ponderhit"}, 1},
        {{"go infinite", "info", "ponderhit", "stop"}, 1},
        {{"go movetime 100", "bestmove", "position fen rubbish", "go movetime 100", "bestmove", "ponderhit"},
         2},
        {{"go ponder wtime 100000 btime 100000", "info", "ponderhit", "ponderhit", "stop"}, 1},
        // A ponder search that ended by itself still answers "ponderhit", once.
        {{"position fen " + std::string(promotionMate), "go ponder mate 1", "info", "ponderhit", "ponderhit"},
         1},
    };
    Process engine = start();
    for (const auto& [steps, answers] : cases) {
        engine.send("position startpos");
        for (const std::string& step : steps) {
            if (step == "info" || step == "bestmove")
                engine.readUntil(step);
            else
                engine.send(step);
        }
        engine.send("position fen rubbish");
        engine.send("go");
        engine.send("isready");
        const Lines lines = engine.readUntil("readyok");
        const std::string trace = steps.front() + ", " + steps.back();
        ASSERT_GE(lines.size(), 2U) << trace;
        EXPECT_EQ(lines[lines.size() - 2], "bestmove 0000") << trace;
        // What was waited for is not among the lines: only the answers still to come.
        int waited = 0;
        for (const std::string& step : steps) waited += step == "bestmove";
        EXPECT_EQ(std::ranges::count_if(lines,
                                        [](const std::string& line) { return line.starts_with("bestmove"); }),
                  answers - waited + 1)
            << trace;
        if (answers == 0) {
            EXPECT_EQ(lines, (Lines{"bestmove 0000", "readyok"})) << trace;
        }
    }
}

// The old search answers first, then the new one reports and answers.
TEST_P(UciTest, ASecondGoEndsTheFirstSearch) {
    Process engine = start();
    engine.send("position startpos");
    engine.send("go infinite");
    engine.readUntil("info");
    engine.send("position startpos moves g1f3");
    engine.send("go movetime 200");
    expectLegalAnswer(readAnswer(engine), startPosition());
    Position position = startPosition();
    playMove(position, moveFrom("g1f3"));
    expectLegalAnswer(readAnswer(engine), position);
}

TEST_P(UciTest, SearchesWithFourThreads) {
    Process engine = start();
    engine.send("setoption name Number Of Threads value 4");
    engine.send("position startpos");
    for (const char* go : {"go movetime 200", "go wtime 1000 btime 1000", "go movetime 50"}) {
        engine.send(go);
        expectLegalAnswer(readAnswer(engine), startPosition());
    }
    engine.send("go infinite");
    engine.readUntil("info");
    engine.send("stop");
    expectLegalAnswer(readAnswer(engine), startPosition());
}

// Every move is legal, and so is every reply offered for pondering, to the end of the game or the cap.
TEST_P(UciTest, PlaysAWholeGameAgainstItself) {
    constexpr int maxPlies = 80;
    Process engine = start();
    engine.send("ucinewgame");
    Position position = startPosition();
    std::string moves;
    for (int ply = 0; ply < maxPlies && hasLegalMove(position); ++ply) {
        engine.send("position startpos moves" + moves);
        engine.send("go wtime 2000 btime 2000 winc 20 binc 20");
        const Answer answer = readAnswer(engine);
        expectLegalAnswer(answer, position);
        if (!isLegalUciMove(position, answer.move)) break;
        playMove(position, moveFrom(answer.move));
        moves += ' ' + answer.move;
    }
}

// Promotions are written with a lower-case letter.
TEST_P(UciTest, FindsAMateByPromotion) {
    Process engine = start();
    engine.send(std::string("position fen ") + std::string(promotionMate));
    engine.send("go mate 1");
    const Answer answer = readAnswer(engine);
    EXPECT_TRUE(answer.move == "a7a8q" || answer.move == "a7a8r") << answer.move;
}

// No earlier position is searched in place of a refused one, until the next good "position".
TEST_P(UciTest, AnswersNoMoveAfterARefusedFen) {
    Process engine = start();
    engine.send("position startpos");
    for (const char* fen :
         {"rubbish", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x"}) {
        engine.send(std::string("position fen ") + fen + " moves e2e4");
        engine.send("go movetime 100");
        EXPECT_EQ(engine.readUntil("bestmove").back(), "bestmove 0000") << fen;
    }
    EXPECT_NE(readLog().find("###"), std::string::npos) << readLog();

    engine.send("position fen " + std::string(START_FEN));
    engine.send("go movetime 100");
    expectLegalAnswer(readAnswer(engine), startPosition());
}

// Mate or stalemate at the root: whatever the kind of search, the answer is the null move, once, after
// a line that scores the mated side "mate 0" and has no "pv".
TEST_P(UciTest, AnswersTheNullMoveWithoutALegalMove) {
    const std::string mated = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1";
    const std::string stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    const struct {
        std::string fen;
        std::vector<std::string> commands;  // the last one brings the answer
        std::string score;
    } cases[] = {
        {mated, {"go movetime 100"}, "mate 0"},
        {mated, {"go wtime 1000 btime 1000"}, "mate 0"},
        {mated, {"go depth 5"}, "mate 0"},
        {mated, {"go infinite"}, "mate 0"},
        {mated, {"go mate 3"}, "mate 0"},
        {mated, {"go ponder wtime 1000 btime 1000", "ponderhit"}, "mate 0"},
        {mated, {"go ponder wtime 1000 btime 1000", "stop"}, "mate 0"},
        {stalemate, {"go movetime 100"}, "cp 0"},
        {stalemate, {"go infinite"}, "cp 0"},
        {stalemate, {"go mate 2"}, "cp 0"},
        {stalemate, {"go ponder", "stop"}, "cp 0"},
    };
    Process engine = start();
    for (const auto& [fen, commands, score] : cases) {
        const std::string trace = fen + " / " + commands.front();
        engine.send("position fen " + fen);
        for (const std::string& command : commands) {
            // A ponder search keeps its answer until told.
            if (command != commands.back()) {
                engine.send(command);
                engine.send("isready");
                for (const std::string& line : engine.readUntil("readyok"))
                    EXPECT_FALSE(line.starts_with("bestmove")) << trace;
                continue;
            }
            engine.send(command);
        }
        const Lines lines = engine.readUntil("bestmove");
        ASSERT_GE(lines.size(), 2U) << trace;
        EXPECT_EQ(lines.back(), "bestmove 0000") << trace;
        const std::string& report = lines[lines.size() - 2];
        EXPECT_EQ(report.find(" pv"), std::string::npos) << trace << ": " << report;
        EXPECT_NE(report.find(" score " + score + " tbhits "), std::string::npos) << trace << ": " << report;

        // Nothing more comes: no second answer.
        engine.send("isready");
        for (const std::string& line : engine.readUntil("readyok"))
            EXPECT_FALSE(line.starts_with("bestmove")) << trace << ": " << line;
    }
}

// The time of a report is that of its writing, not that of the last time check: a line written after
// the test has seen the search run for a while cannot show less than the test saw, nor more than
// from "go" to its reading. A mate search makes no time checks at all, nor heeds "stop": it writes its
// last line when it has looked at every length; a search without a limit writes it after "stop".
TEST_P(UciTest, ShowsTheTimeWhenTheLineIsWritten) {
    const struct {
        std::string fen;
        std::string go;
        std::string waitFor;  // the search has run for a while when this line comes
        std::string request;
    } cases[] = {
        // The queen mates at once; the search for mates in 5 goes on for some time after it finds one.
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "go mate 5", "info depth 9 ",
         "stop"},
        {std::string(START_FEN), "go infinite", "info time ", "stop"},
    };
    for (const auto& [fen, go, waitFor, request] : cases) {
        Process engine = start();
        engine.send("position fen " + fen);
        const long long beforeGo = readClock();
        engine.send(go);
        engine.readUntil("info depth ");  // the search has begun
        const long long begun = readClock();
        engine.readUntil(waitFor);
        const long long sent = readClock();
        engine.send(request);
        const Lines lines = engine.readUntil("bestmove");
        const long long read = readClock();
        ASSERT_GE(lines.size(), 2U) << go;
        const std::string& report = lines[lines.size() - 2];
        const long long shown = std::stoll(getField(report, "time"));
        EXPECT_GE(shown, sent - begun) << go << ' ' << request << ": " << report;
        EXPECT_LE(shown, read - beforeGo) << go << ' ' << request << ": " << report;
        engine.send("quit");
        EXPECT_EQ(engine.finish().status, 0);
    }
}

// A principal-variation line without the two fields that vary from run to run.
std::string withoutTimeAndHits(std::string line) {
    for (const std::string_view field : {" time ", " tbhits "}) {
        const std::size_t start = line.find(field);
        const std::size_t end = line.find(' ', start + field.size());
        line.erase(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return line.substr(std::string_view("info ").size());
}

// A few searches known node for node: every new best move up to a depth, as "go infinite" reports
// them in a new game. The first line of the next iteration ends the row.
void expectKnownSearches(Process& engine) {
    for (const std::vector<std::string>& row : readRows("uci-searches.tsv")) {
        const std::string nextIteration = "info depth " + std::to_string(std::stoi(row.at(0)) + 1) + ' ';
        engine.send("ucinewgame");
        engine.send("position fen " + row.at(1));
        engine.send("go infinite");
        std::string reports;
        for (const std::string& line : engine.readUntil(nextIteration)) {
            if (line.find(" pv ") == std::string::npos || line.starts_with(nextIteration)) continue;
            if (!reports.empty()) reports += "; ";
            reports += withoutTimeAndHits(line);
        }
        EXPECT_EQ(reports, row.at(2)) << row.at(1);
        engine.send("stop");
        engine.readUntil("bestmove");
    }
}

TEST_P(UciTest, ReportsKnownSearchesExactly) {
    Process engine = start();
    expectKnownSearches(engine);
}

// The principal-variation lines of a search up to a depth, without their time and hits.
std::string searchToDepth(Process& engine, int depth) {
    const std::string nextIteration = "info depth " + std::to_string(depth + 1) + ' ';
    engine.send("go infinite");
    std::string reports;
    for (const std::string& line : engine.readUntil(nextIteration))
        if (line.find(" pv ") != std::string::npos && !line.starts_with(nextIteration))
            reports += withoutTimeAndHits(line) + "; ";
    engine.send("stop");
    engine.readUntil("bestmove");
    return reports;
}

// What a search leaves in the tables changes the next search of the same position, node counts first.
// A new game empties them, whether "ucinewgame" announces it or a move list two plies shorter shows it,
// so that a position searched before it is searched after it as at the start.
TEST_P(UciTest, SearchesANewGameAfresh) {
    const std::string position = "position startpos moves e2e4 e7e5 g1f3 b8c6";
    constexpr int depth = 6;
    Process engine = start();
    engine.send(position);
    const std::string fresh = searchToDepth(engine, depth);
    const std::vector<std::string> cases[] = {
        {"ucinewgame", "isready"},
        {"ucinewgame"},  // emptied at "go"
        {"position startpos moves d2d4", "isready"},
        {"position startpos"},
    };
    for (const std::vector<std::string>& steps : cases) {
        // Within the game the tables are kept, and the search is another.
        engine.send(position);
        EXPECT_NE(searchToDepth(engine, depth), fresh) << steps.front();
        for (const std::string& step : steps) engine.send(step);
        engine.send(position);
        EXPECT_EQ(searchToDepth(engine, depth), fresh) << steps.front();
    }
}

// Changed piece values rebuild the tables made from them; the values of the start give the tables
// of the start again.
TEST_P(UciTest, RebuildsTheTablesWhenPieceValuesChange) {
    const struct {
        std::string_view name;
        int changed, start;
    } values[] = {
        {"Pawn Opening", 80, 75},     {"Pawn Endgame", 95, 90},        {"Knight Opening", 340, 350},
        {"Knight Endgame", 340, 330}, {"Bishop Opening", 360, 350},    {"Bishop Endgame", 320, 330},
        {"Rook Opening", 510, 500},   {"Rook Endgame", 500, 520},      {"Queen Opening", 1000, 975},
        {"Queen Endgame", 950, 975},  {"Bishop pair Opening", 45, 50}, {"Bishop pair Endgame", 77, 70},
    };
    Process engine = start();
    for (const bool restore : {false, true})
        for (const auto& [name, changed, start] : values)
            engine.send("setoption name Value " + std::string(name) + " value " +
                        std::to_string(restore ? start : changed));
    expectKnownSearches(engine);
}

// A line longer than the engine reads is cut, and no part of the rest is taken for a command; an
// option value is cut in the same way. The log tells how much was dropped.
TEST_P(UciTest, ReadsNoMoreOfALineThanFits) {
    std::string longLine = "setoption name Hash value 16";
    longLine.resize(8191, ' ');
    Process engine = start();
    engine.send(longLine + "isready");
    engine.send("setoption name NalimovPath value " + std::string(300, 'a'));
    engine.send("isready");
    EXPECT_EQ(engine.readUntil("readyok"), Lines{"readyok"});
    engine.send("quit");
    const std::string rest = engine.finish().output;
    EXPECT_EQ(rest, "");
    EXPECT_NE(readLog().find("### Line cut to 8191 characters: 7 dropped.\n"), std::string::npos)
        << readLog();
    EXPECT_NE(readLog().find("### Option value cut to 255 characters: 45 dropped.\n"), std::string::npos)
        << readLog();
}

// Neither "quit" nor the end of the input waits for a search.
TEST_P(UciTest, EndsAtOnceDuringASearch) {
    for (const bool quits : {true, false}) {
        for (const char* threads : {"1", "4"}) {
            Process engine = start();
            engine.send(std::string("setoption name Number Of Threads value ") + threads);
            engine.send("position startpos");
            engine.send("go infinite");
            engine.readUntil("info");
            if (quits) engine.send("quit");
            EXPECT_EQ(engine.finish().status, 0) << (quits ? "quit" : "end of input") << ' ' << threads;
        }
    }
}

}  // namespace
}  // namespace ostrelin
