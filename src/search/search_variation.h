// A line of play together with everything else that one search thread works with: its counters,
// clocks and flags, its tables, and the way it reports to the front end.
#pragma once

#include "evaluation/evaluation.h"
#include "search/hashtable.h"
#include "search/history.h"
#include "search/principal_variation.h"
#include "support/clock.h"

namespace ostrelin {

struct SearchVariation;

enum SearchEvent {
    SEARCH_EVENT_FINISHED = 1,
    SEARCH_EVENT_PV,  // understood by the receivers, but never sent
    SEARCH_EVENT_NEW_BEST_MOVE,
    SEARCH_EVENT_ROOT_MOVE,  // is about to be searched
    SEARCH_EVENT_PROGRESS,
};

// Runs in search thread 0.
using SearchEventHandler = void (*)(SearchEvent event, const SearchVariation& variation);

// What the front end decides about a search.
struct SearchSettings {
    Milliseconds targetTime = 0;
    Milliseconds timeLimit = 0;  // 0 for none
    bool ponderMode = false;     // ignore both times until told otherwise
    int previousBestValue = 0;   // of the move that was played last
    ByColor<int> drawValue{};    // what a draw is worth to each side
    SearchEventHandler handleSearchEvent = nullptr;
};

// A draw is worth nothing to either side.
inline void clearDrawValues(SearchSettings& settings, Color color) {
    settings.drawValue[color] = settings.drawValue[opponent(color)] = 0;
}

// The only part of a thread's record that other threads touch while it runs.
struct alignas(CACHE_LINE_SIZE) SearchSignals {
    Relaxed<bool> stopRequest;  // stop as soon as there is a best move
    Relaxed<bool> ponderMode;
    Relaxed<bool> targetTimeReached;
    Relaxed<bool> unstable;            // a later root move beat the first one
    Relaxed<std::uint64_t> nodeCount;  // as of the last time check
};

// Megabytes in size, and kept from one search to the next.
struct ThreadTables {
    PawnHashtable pawnHashtable;
    KingSafetyHashtable kingSafetyHashtable;
    EvaluationCache evaluationCache;
    History history;
};

struct SearchVariation : Variation {
    SearchSettings settings;
    Hashtable* hashtable = nullptr;
    ThreadTables* tables = nullptr;
    int threadIndex = 0;

    std::uint64_t nodeCount = 0;
    std::uint64_t tbHits = 0;
    int newHashentries = 0;  // not yet added to the table's count
    bool terminate = false;

    int iteration = 0;
    int selDepth = 0;
    int numberOfRootMoves = 0;
    int currentRootMoveNumber = 0;  // from 1
    Move currentRootMove = NO_MOVE;

    Move bestMove = NO_MOVE;  // with its value
    int bestValue = 0;
    PrincipalVariation pv{};
    std::uint64_t numPvLines = 0;
    int previousIterationValue = VALUE_MATED;
    bool easyMove = false;        // far better than all others at first sight, and still best
    bool bestMoveChange = false;  // in this iteration

    Milliseconds startTime = 0, finishTime = 0;
    Milliseconds timestamp = 0;  // of the last time check
    Milliseconds startTimeProcess = 0, finishTimeProcess = 0;

    SearchSignals signals;
};

// ---- Reports and clocks ----

// Only the thread that reports builds principal variations.
inline bool isReporting(const SearchVariation& variation) {
    return variation.settings.handleSearchEvent != nullptr;
}

inline void sendEvent(const SearchVariation& variation, SearchEvent event) {
    if (isReporting(variation)) variation.settings.handleSearchEvent(event, variation);
}

inline int getDrawValue(const SearchVariation& variation) {
    return variation.settings.drawValue[variation.singlePosition.activeColor];
}

// Starts both clocks, when a thread is given its task.
void beginSearch(SearchVariation& variation);
void finishSearch(SearchVariation& variation);

// The time check comes every 65,536 nodes, tens of milliseconds apart. On a short clock that is more
// than a move may take, and a search that overran its limit by so much at every move would spend more
// than the increment and lose on time. So the time limit alone is watched sixteen times as often.
constexpr std::uint64_t nodesPerClockReading = 4096;
constexpr std::uint64_t nodesPerTimeCheck = 65536;

// Ends the search when its time is up, and now and then reports progress.
void checkTime(SearchVariation& variation);

// Every nodesPerClockReading nodes: the time check when it is due, else only the time limit.
void watchClock(SearchVariation& variation);

// Makes the counts of this thread visible to the others.
void publishCounts(SearchVariation& variation);

// A stop waits until the first root move has its value, so that there is a move to play; from then
// on, in the first iteration as in every later one, the search unwinds at once.
inline bool isStopped(const SearchVariation& variation) {
    return variation.terminate && !movesAreEqual(variation.bestMove, NO_MOVE);
}

}  // namespace ostrelin
