#include "frontend/batch/testsuite.h"

#include <cinttypes>
#include <memory>

#include "board/fen.h"
#include "board/notation.h"
#include "frontend/pgn/reader.h"
#include "frontend/pgn/writer.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {

namespace {

// The whole run's state; the task is large, so it lives on the heap.
struct TestRun {
    std::unique_ptr<SearchTask> task = std::make_unique<SearchTask>();
    std::unique_ptr<ThreadTables> evaluationTables;  // for "-d" only
    std::string unsolved;                            // the problems' numbers, each with a blank
    int solved = 0;
    std::uint64_t nodes = 0;
};

void reportTestProgress(SearchEvent event, const SearchVariation& variation) {
    if (event == SEARCH_EVENT_FINISHED) {
        const Milliseconds elapsed = variation.finishTimeProcess - variation.startTimeProcess;
        const std::uint64_t nodes = getTotalNodeCount();
        logReport("%" PRIu64 " nodes in %" PRId64 " msec\n", nodes, elapsed);
        if (elapsed > 1000) logReport("%" PRIu64 " knps\n", nodes / static_cast<std::uint64_t>(elapsed));
    } else if (event == SEARCH_EVENT_PV || event == SEARCH_EVENT_NEW_BEST_MOVE) {
        printVariationLine(variation.iteration, getTimestamp() - variation.startTime,
                           formatPvMoveText(variation), variation.bestValue, variation.nodeCount,
                           variation.startPosition.activeColor);
    }
}

void startSearchAndWait(SearchTask& task) {
    startSearchThreads(task);
    waitForSearchThreads();
}

void evaluateTestPosition(TestRun& run) {
    if (!run.evaluationTables) run.evaluationTables = std::make_unique<ThreadTables>();
    Variation& variation = run.task->variation;
    prepareVariation(variation);
    EvalInfo info;
    evaluate(variation.startPosition, info, run.evaluationTables->pawnHashtable,
             run.evaluationTables->kingSafetyHashtable);
}

// Solves the problem; false when it was missed. Best-move problems are only evaluated with "-d",
// and then count neither way.
std::optional<bool> solveProblem(TestRun& run, const PgnGame& game, bool evaluationOnly) {
    SearchTask& task = *run.task;
    collectSolutions(game, task.solutions);
    task.numberOfMoves = getMateLength(game);
    newGameFlag = true;
    if (task.numberOfMoves > 0) {
        task.type = TASK_SOLVE_MATE;
        const bool solved = checkMateSolved(task);
        run.nodes += task.nodes;
        return solved;
    }
    task.type = TASK_SOLVE_BEST_MOVE;
    if (evaluationOnly) {
        evaluateTestPosition(run);
        return std::nullopt;
    }
    const bool solved = checkBestMoveSolved(task);
    run.nodes += task.nodes;
    return solved;
}

// Shows the problem; false, after a "###" line, when it cannot be searched.
bool presentProblem(TestRun& run, const PgnGame& game, int number, int numberOfGames) {
    logReport("\n%d (%d): %s-%s\n", number, numberOfGames, makePrintable(game.tags.white).c_str(),
              makePrintable(game.tags.black).c_str());
    if (!isGameOfChess(game.tags)) {
        logReport("### Problem %d: its variant '%s' is left out.\n", number,
                  makePrintable(game.tags.variant).c_str());
        return false;
    }
    // As in any game, no FEN tag means the standard start position.
    const bool positionRead =
        setupVariationFromFen(run.task->variation, game.tags.fen.empty() ? START_FEN : game.tags.fen);
    if (game.firstMove)
        printPosition(game.firstMove->position);
    else if (positionRead)
        printPosition(run.task->variation.startPosition);

    if (!positionRead)
        logReport("### Problem %d: its position is refused.\n", number);
    else if (!game.firstMove)
        logReport("### Problem %d has no solution.\n", number);
    return positionRead && game.firstMove;
}

}  // namespace

int processTestsuite(const std::string& path, bool evaluationOnly) {
    PgnFile pgnFile;
    if (!openPgnFile(pgnFile, path)) {
        logReport("### Could not open PGN file '%s'.\n", path.c_str());
        return -1;
    }
    // Text without a game is no suite of none: an EPD file, a packed file, moves without tags.
    if (pgnFile.numberOfGames == 0 && pgnFile.holdsText) {
        logReport("### No game in PGN file '%s': no line begins with a tag.\n", path.c_str());
        return -1;
    }
    logReport("\nProcessing file '%s' [%d game(s)]\n", path.c_str(), pgnFile.numberOfGames);

    TestRun run;
    SearchSettings& settings = run.task->settings;
    settings.targetTime = settings.timeLimit = TEST_SEARCH_TIME;
    settings.ponderMode = false;
    settings.previousBestValue = 0;
    settings.handleSearchEvent = reportTestProgress;

    for (int number = 1; number <= pgnFile.numberOfGames; ++number) {
        const auto game = loadGame(pgnFile, number);
        if (pgnFile.gameLost) return -1;
        if (!game) continue;
        std::optional<bool> solved = false;
        if (presentProblem(run, *game, number, pgnFile.numberOfGames))
            solved = solveProblem(run, *game, evaluationOnly);
        if (solved == true) ++run.solved;
        if (solved == false) appendFormatted(run.unsolved, "%d ", number);
    }

    logReport("\nTestsuite '%s': %d/%d solved, %s nodes\n", path.c_str(), run.solved, pgnFile.numberOfGames,
              formatWithSeparators(run.nodes).c_str());
    logReport("Not solved: %s\n", run.unsolved.c_str());
    return 0;
}

int getMateLength(const PgnGame& game) {
    const std::size_t marker = game.tags.white.find("[#");
    return marker == std::string::npos ? 0
                                       : parseInteger(std::string_view(game.tags.white).substr(marker + 2));
}

void collectSolutions(const PgnGame& game, Movelist& solutions) {
    initializeMovelist(solutions, game.firstMove ? game.firstMove->position : Position{});
    // The alternatives are moves of one position, so the list holds them all once each. A key listed
    // twice, as suites put together from others hold, is one solution.
    for (const MoveNode* node = game.firstMove.get(); node; node = node->alternativeNode.get())
        if (!listContainsMove(solutions, getNodeMove(*node))) addMove(solutions, getNodeMove(*node));
}

bool checkBestMoveSolved(SearchTask& task) {
    startSearchAndWait(task);
    return listContainsMove(task.solutions, task.bestMove);
}

bool checkMateSolved(SearchTask& task) {
    startSearchAndWait(task);
    // The two sets must be equal; a move found at several lengths counts once.
    for (Move found : task.foundMoves)
        if (!listContainsMove(task.solutions, found)) return false;
    for (Move solution : task.solutions)
        if (!listContainsMove(task.foundMoves, solution)) return false;
    return true;
}

void printVariationLine(int iteration, Milliseconds elapsed, std::string_view moveText, int value,
                        std::uint64_t nodes, Color sideToMove) {
    // Mate distances come out the same for both colours.
    if (sideToMove == BLACK) value = value > 20000 ? 1 - value : -value;
    logReport("%d: %s %.*s (%s) %s\n", iteration, formatTime(elapsed / 1000).c_str(),
              static_cast<int>(moveText.size()), moveText.data(), formatValue(value).c_str(),
              formatWithSeparators(nodes).c_str());
}

std::string formatPvMoveText(const SearchVariation& variation) {
    PgnGame game;
    setupGameFromVariation(variation, game);
    return std::string(trimString(generateMoveText(game.firstMove.get(), "")));
}

}  // namespace ostrelin
