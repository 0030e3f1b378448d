// What the protocol front end remembers between commands, and the two ways of ending a search.
#pragma once

#include <mutex>

#include "frontend/pgn/game.h"
#include "search/threads.h"

namespace ostrelin {

// Thread 0's findings as of its last report. Commands answer from this copy, never from the record
// of a thread that may be running.
struct SearchFindings {
    Position root;
    bool searched = false;  // the root is that of a search
    int iteration = 0;
    int selDepth = 0;
    Milliseconds startTime = 0;
    Milliseconds finishTime = 0;  // 0 while the search runs
    std::uint64_t nodeCount = 0;  // of thread 0 alone
    std::uint64_t tbHits = 0;
    Move bestMove = NO_MOVE;  // with its value
    int bestValue = 0;
    PrincipalVariation pv{};
};

struct EngineState {
    // Held for the whole of every command and of every report. It keeps their lines apart and guards
    // the rest of this record.
    std::mutex outputMutex;

    bool searchRunning = false;  // "go" has come, and the search has not reported its end
    bool pondering = false;      // when the search ends, its answer is held back
    bool bestmoveSent = true;    // for the last search, or held back by a ponder search
    int numPvLines = 0;          // principal variations printed in this search
    SearchFindings findings;

    PgnGame game;
    // Moves of the last "position" (0 for one without a list), or 0 after "ucinewgame". In a run without
    // that command the first "position" looks like a new game.
    int previousMoveCount = 1000;
    SearchTask searchTask;  // its variation is the master that each search thread copies
};

extern EngineState engineState;

// The next search owes nothing to the earlier ones.
void beginNewGame();

// Asks a running search to stop and answer.
void stopSearch();

// The same, and waits until its threads are gone. The caller holds the output mutex, which is let
// go meanwhile, since thread 0 needs it for its answer.
void stopSearchAndWait();

}  // namespace ostrelin
