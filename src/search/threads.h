// The search threads. Each searches the same root on its own copy of the task's variation; they help
// each other through the transposition table alone, and the answer is that of thread 0.
// Unless a comment says otherwise, only the main thread calls these functions.
#pragma once

#include "search/search_variation.h"

namespace ostrelin {

constexpr int MAX_THREADS = 4;

enum SearchTaskType { TASK_BEST_MOVE, TASK_SOLVE_BEST_MOVE, TASK_MATE_SEARCH, TASK_SOLVE_MATE };

struct SearchTask {
    SearchTaskType type = TASK_BEST_MOVE;
    Variation variation;  // the master, prepared and at ply 0
    SearchSettings settings;
    int numberOfMoves = 0;  // mate tasks: the longest mate to look for
    Movelist solutions;     // of a test problem

    // The results, there once the threads have been waited for.
    Movelist foundMoves;  // mate tasks: the moves that mate
    Move bestMove = NO_MOVE;
    std::uint64_t nodes = 0;
};

// A new game is due, or a mate search has left the table with values that mean "no mate" where they
// say 0. Either way the transposition table and the evaluation caches are emptied before the next
// best-move search: by clearTablesOfNewGame() where the front end has time for it, else by that search,
// on its clock.
extern bool newGameFlag;

// Bounded to 1..MAX_THREADS. Mate tasks always run in one.
void setNumberOfThreads(int count);
int getNumberOfThreads();

// Ends any search that still runs, then starts this one and returns; its clock starts now. The task must
// outlive its threads, which take their own copies of `variation` and `settings`.
void startSearchThreads(SearchTask& task);

// The caller must not hold a lock that the event handler needs.
void waitForSearchThreads();

// Empties the tables now when a new game is due, so that its first search owes them nothing. No search
// may run: the caller has waited for the threads of the last one.
void clearTablesOfNewGame();

// Gives each of the first getNumberOfThreads() slots its own tables and has every page of them there,
// so that no search pays for that on its clock. What the tables hold is left as it is. No search may run.
void prepareSearchThreads();
bool searchThreadsArePrepared();

// Each thread stops as soon as it has a best move.
void setStopRequests();

// A ponder search becomes a normal one, with its time counted from its start.
void clearPonderFlags();

// How thread 0 is getting on.
const SearchSignals& getFirstSignals();

// Of all threads, as of their last time checks. The event handler may call it too.
std::uint64_t getTotalNodeCount();

}  // namespace ostrelin
