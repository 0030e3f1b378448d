/*
 * Runs the modules' start-up steps in a fixed order on the calling thread; the position and
 * evaluation steps run again whenever an option changes a piece value.
 */
#include "frontend/startup.h"

#include "board/attacks.h"
#include "board/position.h"
#include "evaluation/evaluation.h"
#include "search/hashtable.h"
#include "support/io.h"
#include "support/memory.h"
#include "tablebase/probe.h"

namespace ostrelin {

void initializeAll(const CommandLineOptions& options) {
    exitWhenMemoryRunsOut();
    initializeModuleIo(options.engineMode);
    initializeModuleBitboard();
    initializeModulePosition();
    initializeModuleHash();
    initializeModuleTablebase(options.tablebasePath);
    initializeModuleEvaluation();
}

}  // namespace ostrelin
