// Start-up: every module fills its tables once, before any thread is started.
#pragma once

#include "frontend/command_line.h"

namespace ostrelin {

void initializeAll(const CommandLineOptions& options);

}  // namespace ostrelin
