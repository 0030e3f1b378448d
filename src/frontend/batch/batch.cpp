#include "frontend/batch/batch.h"

#include <csignal>

#include "frontend/batch/book.h"
#include "frontend/batch/selftest.h"
#include "frontend/batch/testsuite.h"
#include "support/io.h"
#include "tablebase/probe.h"

namespace ostrelin {

int runBatchModes(const CommandLineOptions& options) {
    // A file-size limit, as batch schedulers set it, makes a write past it fail, which the book builder
    // reports, rather than end the program with its new files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.moduleTest &&
        runModuleTests(options.tablebasePath && areTablebasesAvailable(), options.evaluationOnly) != 0) {
        logDebug("\n##### Moduletest failed! #####\n");
        return 255;
    }
    if (options.testsuiteFile && processTestsuite(*options.testsuiteFile, options.evaluationOnly) != 0)
        return 255;
    if (options.bookFile && buildBook(*options.bookFile) != 0) return 255;
    logDebug("Main thread terminated.\n");
    return 0;
}

}  // namespace ostrelin
