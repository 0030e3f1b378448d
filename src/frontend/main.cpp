#include "frontend/batch/batch.h"
#include "frontend/startup.h"
#include "support/io.h"

int main(int argc, char* argv[]) {
    using namespace ostrelin;
    const CommandLineOptions options = parseArguments({argv, argv + argc});
    initializeAll(options);
    if (!options.engineMode) exitProgram(runBatchModes(options));
}
