#include <cstdio>

#include "frontend/batch/batch.h"
#include "frontend/startup.h"
#include "frontend/uci/loop.h"
#include "support/io.h"

int main(int argc, char* argv[]) {
    using namespace ostrelin;
    const CommandLineOptions options = parseArguments({argv, argv + argc});
    if (!options.error.empty()) {
        // Before anything runs: not even the log of the last run is emptied.
        std::fprintf(stderr, "### %s\n%s", options.error.c_str(), getUsage(argc > 0 ? argv[0] : "").c_str());
        return 255;
    }
    initializeAll(options);
    if (options.engineMode) {
        runUciLoop();
        // Search threads may still be running; nothing may be destroyed under them.
        exitProgram(0);
    }
    exitProgram(runBatchModes(options));
}
