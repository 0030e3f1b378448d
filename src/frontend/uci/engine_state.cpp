/*
 * Changes the shared engine state under its output mutex, which callers already hold.
 */
#include "frontend/uci/engine_state.h"

namespace ostrelin {

EngineState engineState;

void beginNewGame() {
    newGameFlag = true;
    engineState.searchTask.settings.previousBestValue = 0;
}

void stopSearch() {
    setStopRequests();
    // With this cleared, the finish event prints the answer instead of holding it back.
    engineState.pondering = false;
}

void stopSearchAndWait() {
    stopSearch();
    engineState.outputMutex.unlock();
    waitForSearchThreads();
    engineState.outputMutex.lock();
}

}  // namespace ostrelin
