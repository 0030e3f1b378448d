#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/piece_values.h"
#include "frontend/uci/engine_state.h"
#include "frontend/uci/options.h"
#include "frontend/uci/reports.h"
#include "frontend/uci/search_commands.h"
#include "helpers.h"
#include "search/hashtable.h"
#include "search/node.h"

namespace ostrelin {
namespace {

// The last is a side mated already, at a root without a legal move.
TEST(UciReports, WritesScores) {
    const struct {
        int value;
        std::string_view text;
    } cases[] = {
        {0, "cp 0"},           {35, "cp 35"},       {-120, "cp -120"},   {29500, "cp 29500"},
        {-29500, "cp -29500"}, {29501, "mate 250"}, {29999, "mate 1"},   {29998, "mate 1"},
        {29997, "mate 2"},     {-29998, "mate -1"}, {-29997, "mate -1"}, {-29996, "mate -2"},
        {-30000, "mate 0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatUciScore(value), text) << value;
}

// Threads that fill one empty entry at once both count it, yet the table is never more than full.
TEST(UciReports, ShowsTheTableAtMostFull) {
    Hashtable table;
    table.tableSize = 1000;
    for (const auto& [used, shown] : {std::pair{250, " hashfull 250 "}, {1500, " hashfull 1000 "}}) {
        table.entriesUsed = used;
        SearchVariation variation;
        variation.startPosition = positionFrom(START_FEN);
        variation.hashtable = &table;
        testing::internal::CaptureStdout();
        reportSearchEvent(SEARCH_EVENT_PROGRESS, variation);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(shown), std::string::npos) << used << ": " << output;
    }
}

TEST(UciOptions, SplitsNameAndValue) {
    const struct {
        std::string_view line, name, value;
    } cases[] = {
        {"setoption name Hash value 64", "Hash", "64"},
        {"setoption name Number Of Threads value 4", "Number Of Threads", "4"},
        {"setoption name NalimovPath value /a /b", "NalimovPath", "/a"},
        {"setoption name  Hash value 64", " Hash", "64"},
        {"setoption name Hash value", "Hash", ""},
        {"setoption name value 3", "", "3"},
        {"setoption value 3 name Hash", "", ""},
        {"setoption name Hash", "", ""},
        {"setoption", "", ""},
    };
    for (const auto& [line, name, value] : cases) {
        const OptionSetting setting = splitSetOption(line);
        EXPECT_EQ(setting.name, name) << line;
        EXPECT_EQ(setting.value, value) << line;
    }
}

TEST(UciOptions, BoundsNumbers) {
    const struct {
        std::string_view text;
        int min, fallback, max, number;
    } cases[] = {
        {"9", 1, 1, 4, 4},      {"0", 1, 1, 4, 1},    {"two", 1, 1, 4, 1},
        {"-3", 1, 1, 4, 1},     {"3", 1, 1, 4, 3},    {"100", 67, 75, 82, 82},
        {"10", 67, 75, 82, 67}, {"", 67, 75, 82, 75}, {"0", -5, 2, 5, 0},
    };
    for (const auto& [text, min, fallback, max, number] : cases)
        EXPECT_EQ(parseBoundedInt(text, min, fallback, max), number) << text << ' ' << min;
}

// Options are set with the output mutex held, as the command loop holds it.
void setOption(std::string_view line) {
    const std::lock_guard lock(engineState.outputMutex);
    handleSetOption(line);
}

TEST(UciOptions, StoresTheValuesWithinTheirBounds) {
    const struct {
        std::string_view line;
        const int* setting;
        int stored;
    } cases[] = {
        {"setoption name Value Pawn Opening value 100", &pieceValues.valuePawnOpening, 82},
        {"setoption name Value Pawn Opening value 10", &pieceValues.valuePawnOpening, 67},
        {"setoption name Value Pawn Opening value 0", &pieceValues.valuePawnOpening, 75},
        {"setoption name Value Queen Endgame value 1000", &pieceValues.valueQueenEndgame, 1000},
        {"setoption name Value Queen Endgame value 975", &pieceValues.valueQueenEndgame, 975},
        {"setoption name Value Bishop pair Endgame value 99", &pieceValues.valueBishopPairEndgame, 77},
        {"setoption name Value Bishop pair Endgame value 70", &pieceValues.valueBishopPairEndgame, 70},
        {"setoption name Threat Limit value 1099", &threatLimit, 1099},
        {"setoption name Threat Limit value 5000", &threatLimit, 1100},
        {"setoption name  Threat Limit value 7", &threatLimit, 1100},
        // What is not wholly a number changes nothing.
        {"setoption name Threat Limit value x", &threatLimit, 1100},
        {"setoption name Threat Limit value 12abc", &threatLimit, 1100},
        {"setoption name Threat Limit value", &threatLimit, 1100},
        {"setoption name Value Pawn Opening value 7O", &pieceValues.valuePawnOpening, 75},
        {"setoption name Threat Limit value +95", &threatLimit, 95},
        {"setoption name Threat Limit value -95", &threatLimit, 1},
        {"setoption name Threat Limit value 90", &threatLimit, 90},
    };
    for (const auto& [line, setting, stored] : cases) {
        setOption(line);
        EXPECT_EQ(*setting, stored) << line;
    }
}

// The table gets a power of two of entries that fits the size; the threads are bounded to 1..4.
TEST(UciOptions, SizesTheTableAndCountsTheThreads) {
    const struct {
        std::string_view line;
        std::size_t megabytes;
    } sizes[] = {
        {"setoption name Hash value 2", 8},   {"setoption name Hash value 64", 64},
        {"setoption name Hash value x", 64},  {"setoption name Hash value 12abc", 64},
        {"setoption name Hash value", 64},    {"setoption name Hash value -3", 8},
        {"setoption name Hash value 16", 16},
    };
    for (const auto& [line, megabytes] : sizes) {
        setOption(line);
        EXPECT_EQ((mainHashtable.hashMask + 1) * sizeof(Hashentry), megabytes << 20) << line;
    }

    const struct {
        std::string_view line;
        int threads;
    } counts[] = {
        {"setoption name Number Of Threads value 9", 4},
        {"setoption name Number Of Threads value 0", 1},
        {"setoption name Number Of Threads value 3", 3},
        {"setoption name Threads value 4", 3},  // a name that other engines use
        {"setoption name Number Of Threads value two", 3},
        {"setoption name Number Of Threads value 2.5", 3},
        {"setoption name Number Of Threads value", 3},
        {"setoption name Number Of Threads value 1", 1},
    };
    for (const auto& [line, threads] : counts) {
        setOption(line);
        EXPECT_EQ(getNumberOfThreads(), threads) << line;
    }
    initializeModuleHash();  // the size that the other tests expect
}

// A new game is noticed by a move list that is two plies shorter than the last one; a line without
// moves has an empty list, so that the game it begins does not look new again at its second move.
TEST(UciPosition, BuildsTheGameAndNoticesANewOne) {
    const std::string kings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const struct {
        std::string line;
        int plies;
        bool newGame;
        std::string_view fen;  // of the position reached
    } cases[] = {
        {"position startpos", 0, true, ""},  // at start-up, without "ucinewgame"
        {"position startpos moves g1f3 d7d5", 2, false, ""},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6", 4, false, ""},
        {"position startpos moves e2e4 e7e5 g1f3", 3, false, ""},
        {"position startpos moves d2d4", 1, true, ""},
        {"position startpos moves   d2d4    d7d5 ", 2, false, ""},
        {"position startpos moves e2e4 e7e5 e1e3 g1f3", 2, false, ""},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q", 1, false,
         "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8k", 0, false,
         "4k3/P7/8/8/8/8/8/4K3 w - - 0 1"},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6", 4, false, ""},
        // A game from a position of its own, without "ucinewgame".
        {"position fen " + kings, 0, true, kings},
        {"position fen " + kings + " moves e1d1 e8d8", 2, false, "3k4/8/8/8/8/8/8/3K4 w - - 2 2"},
    };
    engineState.previousMoveCount = EngineState{}.previousMoveCount;  // as at start-up
    for (const auto& [line, plies, newGame, fen] : cases) {
        newGameFlag = false;
        handlePosition(line);
        int count = 0;
        for (const MoveNode* node = engineState.game.lastMove; node; node = node->previousNode) ++count;
        EXPECT_EQ(count, plies) << line;
        EXPECT_EQ(newGameFlag, newGame) << line;
        if (!fen.empty()) {
            EXPECT_EQ(writeFen(*getCurrentPosition(engineState.game)), fen) << line;
            EXPECT_EQ(engineState.game.tags.setUp, "1") << line;
        }
    }
}

// "ucinewgame" announces the game that begins, so no move list of it is taken for yet another new game,
// however long the list of the game before; a new game that comes unannounced is noticed as ever.
TEST(UciPosition, TakesNoListOfAnAnnouncedGameForANewOne) {
    const struct {
        std::string_view line;
        bool newGame;
    } steps[] = {
        {"ucinewgame", true},
        {"position startpos moves e2e4", false},  // playing black, in a run that has just begun
        {"position startpos moves e2e4 e7e5 g1f3", false},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", false},
        {"ucinewgame", true},
        {"position startpos", false},  // playing white
        {"position startpos moves e2e4 e7e5", false},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6", false},
        {"position startpos moves d2d4", true},
    };
    engineState.previousMoveCount = EngineState{}.previousMoveCount;  // as at start-up
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        const auto& [line, newGame] = steps[step];
        newGameFlag = false;
        if (line == "ucinewgame")
            handleNewGame(line);
        else
            handlePosition(line);
        EXPECT_EQ(newGameFlag, newGame) << "step " << step << ": " << line;
    }
}

// What thread 0 reports: the line cut to eight moves and written last, and the reply that the line
// holds as ponder move. Without a legal move at the root the answer is the null move, after the score
// that the search gives such a root.
TEST(UciReports, WritesTheLineAndTheAnswer) {
    const std::vector<std::string> line =
        split("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5", ' ');
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string info = "info depth 5 seldepth 9 time 300 nodes 1000 score ";
    const struct {
        std::string_view fen;
        int value;
        int length;         // of the line
        std::string reply;  // what the line holds after its first move
        std::string lines;
    } cases[] = {
        {start, 25, 12, "e7e5",
         info + "cp 25 tbhits 0 pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n" +
             "bestmove e2e4 ponder e7e5\n"},
        // A reply left from an earlier iteration is still offered, if it is legal.
        {start, 25, 1, "e7e5", info + "cp 25 tbhits 0 pv e2e4\nbestmove e2e4 ponder e7e5\n"},
        {start, 25, 1, "e2e4", info + "cp 25 tbhits 0 pv e2e4\nbestmove e2e4\n"},
        {start, 25, 0, "", info + "cp 25 tbhits 0\nbestmove e2e4\n"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 0, "", info + "cp 0 tbhits 0\nbestmove 0000\n"},
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", VALUE_MATED, 0, "",
         info + "mate 0 tbhits 0\nbestmove 0000\n"},
    };
    for (const auto& [fen, value, length, reply, lines] : cases) {
        const bool hasMove = fen == start;
        auto variation = std::make_unique<SearchVariation>();
        variation->startPosition = positionFrom(fen);
        variation->iteration = 5;
        variation->selDepth = 9;
        variation->startTime = 1000;
        variation->finishTime = 1300;
        variation->nodeCount = 1000;
        variation->bestMove = hasMove ? packMoveValue(moveFrom("e2e4"), value) : NO_MOVE;
        variation->bestValue = value;
        for (int ply = 0; ply < static_cast<int>(line.size()); ++ply)
            variation->pv.moves[ply] = moveFrom(ply == 1 && !reply.empty() ? reply : line[ply]);
        if (reply.empty()) variation->pv.moves[1] = NO_MOVE;
        variation->pv.length = length;

        testing::internal::CaptureStdout();
        engineState.pondering = false;
        reportSearchEvent(SEARCH_EVENT_FINISHED, *variation);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), lines) << fen << ' ' << length << ' ' << reply;
        EXPECT_TRUE(engineState.bestmoveSent);
    }
    beginNewGame();
}

// The budgets come from the clock of the side to move; the first kind of limit that the line names wins.
TEST(UciGo, ReadsTheClockOfTheSideToMove) {
    const struct {
        std::string_view position, go;
        SearchTaskType type;
        Milliseconds target, limit;
    } cases[] = {
        // 31st move, 20 to the control: a twentieth of the time is the target, a quarter the limit.
        {"w KQkq - 0 31", "go wtime 60000 btime 50000 movestogo 20", TASK_BEST_MOVE, 2850, 14250},
        {"b KQkq - 0 31", "go wtime 60000 btime 50000 movestogo 20", TASK_BEST_MOVE, 2375, 11875},
        {"b KQkq - 0 1", "go wtime 60000 btime 60000 winc 500 binc 1000", TASK_BEST_MOVE, 3800, 15200},
        {"w KQkq - 0 1", "go movetime 2000 wtime 10", TASK_BEST_MOVE, 3800, 1900},
        {"w KQkq - 0 1", "go", TASK_BEST_MOVE, 31, 95},
        // A depth or a node count keeps the time given beside it, but is no limit by itself.
        {"w KQkq - 0 1", "go depth 5 wtime 1000", TASK_BEST_MOVE, 31, 95},
        {"b KQkq - 0 1", "go nodes 100 btime 3000 movestogo 1", TASK_BEST_MOVE, 1425, 1425},
        {"w KQkq - 0 1", "go depth 5 movetime 100 wtime 10", TASK_BEST_MOVE, 190, 95},
        {"w KQkq - 0 1", "go depth 5 winc 100", TASK_BEST_MOVE, 0, 0},
        {"w KQkq - 0 1", "go depth 5 infinite", TASK_BEST_MOVE, 0, 0},
        {"w KQkq - 0 1", "go mate 1 movetime 100", TASK_MATE_SEARCH, 0, 0},
        {"w KQkq - 0 1", "go nodes 100 mate 1", TASK_BEST_MOVE, 0, 0},
        {"w KQkq - 0 1", "go nodes 100 mate 1 movetime 100", TASK_BEST_MOVE, 190, 95},
        {"w KQkq - 0 1", "go infinite wtime 1000", TASK_BEST_MOVE, 0, 0},
        // A clock at or below zero has no time left, whatever the increment: the limit is the least.
        {"w KQkq - 0 1", "go wtime 0 btime 0 winc 3000 binc 3000", TASK_BEST_MOVE, 2850, 1},
        {"w KQkq - 0 1", "go wtime -5 btime -5 winc 3000 binc 3000", TASK_BEST_MOVE, 2850, 1},
        {"w KQkq - 0 1", "go wtime -1 btime 100 winc 1000 binc 1000", TASK_BEST_MOVE, 950, 1},
        {"b KQkq - 0 1", "go wtime 100 btime -300 binc 500 movestogo 5", TASK_BEST_MOVE, 1, 1},
    };
    const std::string start = "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ";
    testing::internal::CaptureStdout();
    for (const auto& [position, go, type, target, limit] : cases) {
        const std::lock_guard lock(engineState.outputMutex);
        handlePosition(start + std::string(position));
        handleGo(go);
        const SearchTask& task = engineState.searchTask;
        EXPECT_EQ(task.type, type) << position << ": " << go;
        EXPECT_EQ(task.settings.targetTime, target) << position << ": " << go;
        EXPECT_EQ(task.settings.timeLimit, limit) << position << ": " << go;
        stopSearchAndWait();
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace ostrelin
