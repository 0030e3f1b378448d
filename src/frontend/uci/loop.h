// The UCI command loop: one command per line of standard input, answered on standard output.
#pragma once

namespace ostrelin {

// Returns after "quit" or at the end of the input, when search threads may still be running.
void runUciLoop();

}  // namespace ostrelin
