// The self-test of "-m": each module drives its functions through fixed inputs and compares what
// they give with known results, and then the problems of "moduletest.pgn" are solved.
#pragma once

#include <string>

namespace ostrelin {

constexpr const char* MODULE_TEST_FILE = "moduletest.pgn";

// 0 when every module passed, -1 after a "###" line naming the first that failed.
int runModuleTests(bool withTablebases);

}  // namespace ostrelin
