#include "frontend/startup.h"

int main(int argc, char* argv[]) {
    using namespace ostrelin;
    const CommandLineOptions options = parseArguments({argv, argv + argc});
    initializeAll(options);
}
