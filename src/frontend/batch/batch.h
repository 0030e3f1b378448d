// The batch modes, which run instead of the protocol when "-m" or "-t" is given: the self-test, the
// test suite and the book builder, in this order, each only when the one before succeeded.
#pragma once

#include "frontend/command_line.h"

namespace ostrelin {

// The exit status: 0, or 255 after a failure.
int runBatchModes(const CommandLineOptions& options);

}  // namespace ostrelin
