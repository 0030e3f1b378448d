#include "frontend/batch/batch.h"
#include "frontend/startup.h"
#include "frontend/uci/loop.h"
#include "support/io.h"

int main(int argc, char* argv[]) {
    using namespace ostrelin;
    const CommandLineOptions options = parseArguments({argv, argv + argc});
    initializeAll(options);
    if (options.engineMode) {
        runUciLoop();
        // Search threads may still be running; nothing may be destroyed under them.
        exitProgram(0);
    }
    exitProgram(runBatchModes(options));
}
