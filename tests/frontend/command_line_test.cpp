#include <gtest/gtest.h>

#include "frontend/command_line.h"

namespace ostrelin {
namespace {

TEST(CommandLine, ChoosesTheMode) {
    const auto parse = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "ostrelin");
        return parseArguments(arguments);
    };
    EXPECT_TRUE(parse({}).engineMode);

    const CommandLineOptions lastFlagAlone = parse({"-t"});
    EXPECT_TRUE(lastFlagAlone.engineMode);
    EXPECT_FALSE(lastFlagAlone.testsuiteFile);

    const CommandLineOptions batch = parse({"-m", "-d", "-e", "tables", "-t", "suite.pgn"});
    EXPECT_FALSE(batch.engineMode);
    EXPECT_TRUE(batch.moduleTest);
    EXPECT_TRUE(batch.evaluationOnly);
    EXPECT_EQ(batch.tablebasePath, "tables");
    EXPECT_EQ(batch.testsuiteFile, "suite.pgn");

    const CommandLineOptions bookAlone = parse({"-b", "games.pgn"});
    EXPECT_TRUE(bookAlone.engineMode);
    EXPECT_EQ(bookAlone.bookFile, "games.pgn");
}

}  // namespace
}  // namespace ostrelin
