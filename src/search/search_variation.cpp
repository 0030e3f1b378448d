#include "search/search_variation.h"

#include <atomic>
#include <utility>

namespace ostrelin {
namespace {

constexpr unsigned timeChecksPerReport = 10;

std::atomic<unsigned> timeCheckCount = 0;

}  // namespace

// Counting in private and publishing seldom keeps the threads off each other's cache lines.
void publishCounts(SearchVariation& variation) {
    variation.signals.nodeCount = variation.nodeCount;
    variation.hashtable->entriesUsed += std::exchange(variation.newHashentries, 0);
}

void beginSearch(SearchVariation& variation) {
    variation.startTime = getTimestamp();
    variation.startTimeProcess = getProcessTimestamp();
    variation.timestamp = variation.startTime + 1;
}

void finishSearch(SearchVariation& variation) {
    variation.terminate = true;
    variation.finishTime = getTimestamp();
    variation.finishTimeProcess = getProcessTimestamp();
    publishCounts(variation);
    sendEvent(variation, SEARCH_EVENT_FINISHED);
}

void checkTime(SearchVariation& variation) {
    const Milliseconds limit = variation.settings.timeLimit;
    variation.timestamp = getTimestamp();
    if (limit != 0 && variation.timestamp - variation.startTime >= limit && !variation.signals.ponderMode)
        variation.terminate = true;

    publishCounts(variation);
    if (timeCheckCount.fetch_add(1, std::memory_order_relaxed) % timeChecksPerReport == 0)
        sendEvent(variation, SEARCH_EVENT_PROGRESS);
}

}  // namespace ostrelin
