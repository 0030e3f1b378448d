#include "frontend/uci/reports.h"

#include <cinttypes>
#include <cstdlib>
#include <optional>
#include <span>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/picker.h"
#include "frontend/uci/engine_state.h"
#include "frontend/uci/words.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {
namespace {

// Quick searches are not reported in every detail.
constexpr Milliseconds principalVariationDelay = 250;
constexpr Milliseconds currentMoveDelay = 500;

SearchFindings getFindings(const SearchVariation& variation) {
    return {.root = variation.startPosition,
            .searched = true,
            .iteration = variation.iteration,
            .selDepth = variation.selDepth,
            .startTime = variation.startTime,
            .finishTime = variation.finishTime,
            .nodeCount = variation.nodeCount,
            .tbHits = variation.tbHits,
            .bestMove = variation.bestMove,
            .bestValue = variation.bestValue,
            .pv = variation.pv};
}

std::string formatLine(const PrincipalVariation& line) {
    std::string text;
    for (Move move : std::span(line.moves).first(std::clamp(line.length, 0, REPORTED_LINE_LENGTH))) {
        if (move == NO_MOVE) break;
        if (!text.empty()) text += ' ';
        text += formatUciMove(move);
    }
    return text;
}

// The clock is read when the line is written, since the last time check may lie tens of milliseconds
// back and a mate search makes none. A search that has ended shows how long it ran.
Milliseconds getElapsedTime(const SearchFindings& findings) {
    return (findings.finishTime != 0 ? findings.finishTime : getTimestamp()) - findings.startTime;
}

// The side to move is mated or stalemated. Before the first search there is no root at all.
bool rootHasNoMove(const SearchFindings& findings) {
    if (!findings.searched || moveIsLegal(findings.root, findings.bestMove)) return false;
    Movelist moves;
    generateLegalMoves(moves, findings.root);
    return moves.numberOfMoves == 0;
}

// The moves come last, since front ends take everything after "pv" for moves.
void reportPrincipalVariation(const SearchFindings& findings, bool forced) {
    const Milliseconds elapsed = getElapsedTime(findings);
    if (!forced && elapsed < principalVariationDelay) return;
    const std::string line = formatLine(findings.pv);
    sendToGui("info depth %d seldepth %d time %" PRId64 " nodes %" PRIu64 " score %s tbhits %" PRIu64 "%s%s",
              findings.iteration, findings.selDepth, elapsed, findings.nodeCount,
              formatUciScore(findings.bestValue).c_str(), findings.tbHits, line.empty() ? "" : " pv ",
              line.c_str());
    ++engineState.numPvLines;
}

void reportCurrentMove(const SearchVariation& variation, Milliseconds elapsed) {
    if (elapsed < currentMoveDelay) return;
    sendToGui("info depth %d seldepth %d currmove %s currmovenumber %d", variation.iteration,
              variation.selDepth, formatUciMove(variation.currentRootMove).c_str(),
              variation.currentRootMoveNumber);
}

// The nodes of all threads, the table hits of thread 0 alone. Threads that fill the same empty entry at
// once count it twice, so the count can pass the table's size; the protocol knows no more than full.
void reportStatistics(const SearchVariation& variation, Milliseconds elapsed) {
    const std::uint64_t nodes = getTotalNodeCount();
    const Hashtable& hashtable = *variation.hashtable;
    const double seconds = std::max(static_cast<double>(elapsed) / 1000, 0.001);
    const double permille = std::min(
        1000.0 * static_cast<double>(hashtable.entriesUsed) / static_cast<double>(hashtable.tableSize),
        1000.0);
    sendToGui("info time %" PRId64 " nodes %" PRIu64 " nps %.0f hashfull %.0f tbhits %" PRIu64, elapsed,
              nodes, static_cast<double>(nodes) / seconds, permille, variation.tbHits);
}

// The second move of the line, even when the line is shorter now: a reply left from an earlier
// iteration is better than none.
std::optional<Move> getPonderMove(const SearchFindings& findings) {
    const Move reply = findings.pv.moves[1];
    if (reply == NO_MOVE) return std::nullopt;
    Position position = findings.root;
    playMove(position, findings.bestMove);
    return moveIsLegal(position, reply) ? std::optional(reply) : std::nullopt;
}

}  // namespace

void reportSearchEvent(SearchEvent event, const SearchVariation& variation) {
    const std::lock_guard lock(engineState.outputMutex);
    const SearchFindings& findings = engineState.findings = getFindings(variation);
    switch (event) {
        case SEARCH_EVENT_FINISHED:
            if (!engineState.pondering) reportBestMove();
            engineState.searchRunning = engineState.pondering = false;
            break;
        case SEARCH_EVENT_NEW_BEST_MOVE: reportPrincipalVariation(findings, true); break;
        case SEARCH_EVENT_ROOT_MOVE: reportCurrentMove(variation, getElapsedTime(findings)); break;
        case SEARCH_EVENT_PROGRESS: {
            const Milliseconds elapsed = getElapsedTime(findings);
            reportStatistics(variation, elapsed);
            reportCurrentMove(variation, elapsed);
            if (engineState.numPvLines == 0) reportPrincipalVariation(findings, false);
            break;
        }
        case SEARCH_EVENT_PV: break;
    }
}

void reportBestMove() {
    const SearchFindings& findings = engineState.findings;
    reportPrincipalVariation(findings, true);
    engineState.bestmoveSent = true;
    // Without a legal move at the root the answer is the null move, or the front end would wait for one.
    // Before the first search, or before a search has its first move, there is nothing to answer.
    if (!moveIsLegal(findings.root, findings.bestMove)) {
        if (rootHasNoMove(findings)) sendToGui("bestmove 0000");
        return;
    }

    engineState.searchTask.settings.previousBestValue = getMoveValue(findings.bestMove);
    const std::string answer = formatUciMove(findings.bestMove);
    if (const auto reply = getPonderMove(findings))
        sendToGui("bestmove %s ponder %s", answer.c_str(), formatUciMove(*reply).c_str());
    else
        sendToGui("bestmove %s", answer.c_str());
}

std::string formatUciScore(int value) {
    if (std::abs(value) <= VALUE_SHOWN_AS_MATE) return formatText("cp %d", value);
    const int moves = getMovesToMate(value);
    return formatText("mate %s%d", value < 0 && moves > 0 ? "-" : "", moves);
}

}  // namespace ostrelin
