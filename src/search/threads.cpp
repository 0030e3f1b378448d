#include "search/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

#include "search/mate_search.h"
#include "search/root.h"
#include "support/io.h"

namespace ostrelin {

bool newGameFlag = false;

namespace {

struct SearchThread {
    SearchVariation variation;
    LargeArray<ThreadTables> tables;  // allocated when the slot is first prepared or used
    bool tablesTouched = false;       // every page of them is there
    pthread_t handle{};
    bool started = false;  // and not joined yet
};

std::array<SearchThread, MAX_THREADS> searchThreads;
int numberOfThreads = 1;
SearchTask* currentSearchTask = nullptr;

// Those of the current or the last search.
std::span<SearchThread> activeThreads;

// A new game begins with empty tables. Unless the front end had them emptied while it waited for
// "readyok", thread 0 empties them on the clock of the first search; the other threads wait for it,
// or their first entries would be wiped under them.
bool clearTablesFirst = false;
std::atomic<bool> tablesAreReady = true;

// Nothing has been searched since start-up or since the tables were last emptied, so emptying them
// again would change nothing.
bool tablesAreEmpty = true;

bool isMateTask(const SearchTask& task) {
    return task.type == TASK_MATE_SEARCH || task.type == TASK_SOLVE_MATE;
}

void forgetEarlierSearches() {
    resetHashtable(mainHashtable);
    for (SearchThread& thread : searchThreads) {
        if (!thread.tables) continue;
        clearPawnHashtable(thread.tables[0].pawnHashtable);
        clearKingSafetyHashtable(thread.tables[0].kingSafetyHashtable);
    }
}

void allocateTables(SearchThread& thread) {
    if (!thread.tables) thread.tables = allocateLargeArray<ThreadTables>(1);
    if (!thread.tables) reportExhaustedMemory();
}

void prepareThread(SearchThread& thread, const SearchTask& task, int index) {
    allocateTables(thread);
    clearEvaluationCache(thread.tables[0].evaluationCache);

    SearchVariation& variation = thread.variation;
    variation = {};
    static_cast<Variation&>(variation) = task.variation;
    variation.settings = task.settings;
    if (index > 0) variation.settings.handleSearchEvent = nullptr;
    variation.signals.ponderMode = task.settings.ponderMode;
    variation.hashtable = &mainHashtable;
    variation.tables = thread.tables.get();
    variation.threadIndex = index;
    // The clock runs from here, so that all a thread does before its search counts as thinking time.
    beginSearch(variation);
}

void prepareTables(const SearchVariation& variation) {
    if (variation.threadIndex == 0) {
        if (clearTablesFirst) forgetEarlierSearches();
        tablesAreReady.store(true, std::memory_order_release);
        tablesAreReady.notify_all();
    } else {
        tablesAreReady.wait(false, std::memory_order_acquire);
    }
}

void runSearchTask(SearchVariation& variation) {
    prepareTables(variation);
    SearchTask& task = *currentSearchTask;
    if (isMateTask(task))
        searchForMates(variation, task.foundMoves, task.numberOfMoves);
    else
        searchBestMove(variation, task.type == TASK_SOLVE_BEST_MOVE ? &task.solutions : nullptr);

    if (variation.threadIndex != 0) return;
    task.bestMove = variation.bestMove;
    task.nodes = getTotalNodeCount();
    setStopRequests();
}

void* executeSearchThread(void* record) {
    runSearchTask(*static_cast<SearchVariation*>(record));
    return nullptr;
}

void launchThread(SearchThread& thread) {
    if (pthread_create(&thread.handle, nullptr, executeSearchThread, &thread.variation) != 0) {
        logDebug("### Search thread could not be started. ###\n");
        exitProgram(1);
    }
    thread.started = true;
}

}  // namespace

void setNumberOfThreads(int count) {
    numberOfThreads = std::clamp(count, 1, MAX_THREADS);
}

int getNumberOfThreads() {
    return numberOfThreads;
}

void startSearchThreads(SearchTask& task) {
    setStopRequests();
    waitForSearchThreads();

    // What a mate search leaves in the table means "no mate" where it says 0, not "draw".
    clearTablesFirst = std::exchange(newGameFlag, isMateTask(task)) && !isMateTask(task) && !tablesAreEmpty;
    tablesAreReady = !clearTablesFirst;
    tablesAreEmpty = false;
    mainHashtable.entriesUsed = 0;

    currentSearchTask = &task;
    activeThreads = std::span(searchThreads).first(isMateTask(task) ? 1 : numberOfThreads);
    for (int index = 0; SearchThread & thread : activeThreads) prepareThread(thread, task, index++);
    for (SearchThread& thread : activeThreads) launchThread(thread);
}

void clearTablesOfNewGame() {
    if (!std::exchange(newGameFlag, false) || tablesAreEmpty) return;
    forgetEarlierSearches();
    tablesAreEmpty = true;
}

void prepareSearchThreads() {
    for (SearchThread& thread : std::span(searchThreads).first(numberOfThreads)) {
        if (thread.tablesTouched) continue;
        allocateTables(thread);
        touchPages(thread.tables.get(), sizeof(ThreadTables));
        thread.tablesTouched = true;
    }
}

bool searchThreadsArePrepared() {
    return std::ranges::all_of(std::span(searchThreads).first(numberOfThreads), &SearchThread::tablesTouched);
}

void waitForSearchThreads() {
    for (SearchThread& thread : searchThreads) {
        if (!thread.started) continue;
        pthread_join(thread.handle, nullptr);
        thread.started = false;
    }
}

// Thread 0 calls it too, when it has its answer.
void setStopRequests() {
    for (SearchThread& thread : activeThreads) thread.variation.signals.stopRequest = true;
}

void clearPonderFlags() {
    for (SearchThread& thread : activeThreads) thread.variation.signals.ponderMode = false;
}

const SearchSignals& getFirstSignals() {
    return searchThreads.front().variation.signals;
}

std::uint64_t getTotalNodeCount() {
    std::uint64_t total = 0;
    for (const SearchThread& thread : activeThreads) total += thread.variation.signals.nodeCount;
    return total;
}

}  // namespace ostrelin
