/*
 * Starts and stops one search thread's clocks, ends its search when time runs out, and passes its
 * counts on. During the search watchClock() either hands over to checkTime() or tests the time
 * limit alone; both end a search by setting `terminate`. beginSearch() must come first, since the
 * limit is measured from its `startTime`.
 */
#include "search/search_variation.h"

#include <atomic>
#include <utility>

namespace ostrelin {
namespace {

constexpr unsigned timeChecksPerReport = 10;

std::atomic<unsigned> timeCheckCount = 0;

// A ponder search waits to be told, whatever the time.
bool isPastTimeLimit(const SearchVariation& variation, Milliseconds now) {
    const Milliseconds limit = variation.settings.timeLimit;
    return limit != 0 && now - variation.startTime >= limit && !variation.signals.ponderMode;
}

}  // namespace

// Counting in private and publishing seldom keeps the threads off each other's cache lines.
void publishCounts(SearchVariation& variation) {
    variation.signals.nodeCount = variation.nodeCount;
    // The exchange leaves 0 behind, so no entry is added twice; `nodeCount` is a running total and
    // simply overwrites the last one.
    variation.hashtable->entriesUsed += std::exchange(variation.newHashentries, 0);
}

void beginSearch(SearchVariation& variation) {
    variation.startTime = getTimestamp();
    variation.startTimeProcess = getProcessTimestamp();
    // Keeps an elapsed time taken from `timestamp` above zero before the first time check.
    variation.timestamp = variation.startTime + 1;
}

void finishSearch(SearchVariation& variation) {
    variation.terminate = true;
    variation.finishTime = getTimestamp();
    variation.finishTimeProcess = getProcessTimestamp();
    publishCounts(variation);
    // Sent last, so that the handler finds the finish times and final counts in place.
    sendEvent(variation, SEARCH_EVENT_FINISHED);
}

void checkTime(SearchVariation& variation) {
    variation.timestamp = getTimestamp();
    if (isPastTimeLimit(variation, variation.timestamp)) variation.terminate = true;

    publishCounts(variation);
    if (timeCheckCount.fetch_add(1, std::memory_order_relaxed) % timeChecksPerReport == 0)
        sendEvent(variation, SEARCH_EVENT_PROGRESS);
}

void watchClock(SearchVariation& variation) {
    if (variation.nodeCount % nodesPerTimeCheck == 0) return checkTime(variation);
    if (isPastTimeLimit(variation, getTimestamp())) variation.terminate = true;
}

}  // namespace ostrelin
