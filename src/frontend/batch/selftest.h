// The self-test of "-m": each module drives its functions through fixed inputs and compares what
// they give with known results, and then the problems of "moduletest.pgn" are solved.
#pragma once

#include <string>

namespace ostrelin {

constexpr const char* MODULE_TEST_FILE = "moduletest.pgn";

// 0 when every module passed, -1 after a "###" line naming the first that failed. The problems are
// solved as "-t" solves them, so with `evaluationOnly` only the mates are searched.
int runModuleTests(bool withTablebases, bool evaluationOnly);

}  // namespace ostrelin
