#include "frontend/uci/search_commands.h"

#include <algorithm>

#include "frontend/uci/engine_state.h"
#include "frontend/uci/reports.h"
#include "frontend/uci/words.h"
#include "search/time_budget.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {
namespace {

constexpr int defaultTimeLeft = 1000;

// The FEN text ends where the move list begins.
void readStartPosition(PgnGame& game, std::string_view line) {
    const auto fen = findWord(line, "fen");
    if (!fen) return;
    const auto moves = findWord(line, "moves");
    const std::size_t first = *fen + std::string_view("fen").size();
    const std::size_t last = moves && *moves > *fen ? *moves : line.size();
    game.tags.fen = trimString(line.substr(first, last - first)).substr(0, MAX_TAG_LENGTH);
    game.tags.setUp = "1";
    if (!getCurrentPosition(game)) logDebug("### Refused FEN: %s ###\n", game.tags.fen.c_str());
}

// Up to the first that is not legal, which the log names unless the FEN was refused; returns how many
// were taken.
int readMoves(PgnGame& game, std::string_view moves) {
    int count = 0;
    for (std::string_view token = takeToken(moves); !token.empty(); token = takeToken(moves)) {
        if (!appendMove(game, parseCoordinateMove(token))) {
            if (getCurrentPosition(game))
                logDebug("### Illegal move %s, move %d of the list: it and those after it are ignored ###\n",
                         std::string(token).c_str(), count + 1);
            break;
        }
        ++count;
    }
    return count;
}

bool hasDepthOrNodes(std::string_view line) {
    return findWord(line, "depth") || findWord(line, "nodes");
}

bool hasClockTimes(std::string_view line) {
    return findWord(line, "wtime") || findWord(line, "btime");
}

// The first rule that applies wins. A depth or a node count is not kept to, but a time given beside
// it is.
bool hasNoTimeLimit(std::string_view line) {
    const bool movetime = findWord(line, "movetime").has_value();
    if (hasDepthOrNodes(line)) return !movetime && !hasClockTimes(line);
    return findWord(line, "mate") || (!movetime && findWord(line, "infinite"));
}

// A clock at or below zero has no time left. A negative time left is the engine's own sign for a fixed
// time per move, which no clock that "go" gives may pass for.
Milliseconds readTimeLeft(std::string_view line, std::string_view word) {
    return std::max<Milliseconds>(getIntAfter(line, word, defaultTimeLeft), 0);
}

// The clock of the side to move, or none for a search without a time limit.
std::optional<PlayerClock> readClock(std::string_view line, const Position& position) {
    if (hasNoTimeLimit(line)) return std::nullopt;
    if (findWord(line, "movetime"))
        return PlayerClock{.increment = getIntAfter(line, "movetime", 0), .timeLeft = FIXED_TIME_PER_MOVE};

    const bool white = position.activeColor == WHITE;
    const std::int64_t movesPlayed = position.moveNumber - 1;
    const int movesToControl = getIntAfter(line, "movestogo", 0);
    return PlayerClock{
        .movesToGo = movesToControl > 0 ? movesPlayed + movesToControl : 0,
        .increment = getIntAfter(line, white ? "winc" : "binc", 0),
        .movesPlayed = movesPlayed,
        .timeLeft = readTimeLeft(line, white ? "wtime" : "btime"),
    };
}

// "depth" and "nodes" outrank "mate"; the numbers after them are not read.
SearchTaskType readTaskType(std::string_view line) {
    if (hasDepthOrNodes(line)) return TASK_BEST_MOVE;
    return findWord(line, "mate") ? TASK_MATE_SEARCH : TASK_BEST_MOVE;
}

void startSearch(SearchTask& task, std::string_view line) {
    task.type = readTaskType(line);
    if (task.type == TASK_MATE_SEARCH) task.numberOfMoves = getIntAfter(line, "mate", 0);
    task.settings.ponderMode = findWord(line, "ponder").has_value();
    task.settings.handleSearchEvent = reportSearchEvent;
    calculateTimeTarget(task.settings, readClock(line, task.variation.singlePosition));
    clearDrawValues(task.settings, task.variation.singlePosition.activeColor);

    engineState.searchRunning = true;
    engineState.pondering = task.settings.ponderMode;
    engineState.bestmoveSent = false;
    engineState.numPvLines = 0;
    engineState.findings = {
        .root = task.variation.singlePosition, .searched = true, .startTime = getTimestamp()};
    startSearchThreads(task);
}

}  // namespace

void handlePosition(std::string_view line) {
    PgnGame& game = engineState.game;
    clearGame(game);
    readStartPosition(game, line);

    // Not every front end says "ucinewgame", but within a game the list never gets two plies shorter.
    // A line without moves has an empty list, or the next list of its game would look like a new game.
    const auto moves = getTextAfter(line, "moves");
    const int moveCount = moves ? readMoves(game, *moves) : 0;
    if (moveCount < engineState.previousMoveCount - 1) beginNewGame();
    engineState.previousMoveCount = moveCount;
}

// The game that begins is announced, so no move list of it may be taken for the start of yet another.
void handleNewGame(std::string_view) {
    beginNewGame();
    engineState.previousMoveCount = 0;
}

void handleGo(std::string_view line) {
    // Also after a search that has reported its end, since its other threads may still be running.
    stopSearchAndWait();
    SearchTask& task = engineState.searchTask;
    if (!setupVariationFromGame(task.variation, engineState.game)) {
        // A refused FEN: no earlier position is searched in its place.
        sendToGui("bestmove 0000");
        engineState.bestmoveSent = true;
        return;
    }
    startSearch(task, line);
}

void handleStop(std::string_view) {
    if (engineState.searchRunning)
        stopSearch();
    else if (!engineState.bestmoveSent)
        reportBestMove();
    else
        sendToGui("readyok");
}

// Only a ponder search is answered: one that runs, or one that ended by itself and holds its answer.
void handlePonderhit(std::string_view) {
    if (!engineState.pondering) {
        if (!engineState.searchRunning && !engineState.bestmoveSent) reportBestMove();
        return;
    }

    engineState.pondering = false;
    const SearchSignals& signals = getFirstSignals();
    if (signals.targetTimeReached && !signals.unstable)
        setStopRequests();
    else
        clearPonderFlags();
}

}  // namespace ostrelin
