/*
 * Feeds argument lists to the command-line parser and checks the options or the error text that
 * comes back, then checks the usage text. A parse that succeeds leaves the error empty, so the
 * tests look at that field as well as at the options.
 */
#include <gtest/gtest.h>

#include "frontend/command_line.h"

namespace ostrelin {
namespace {

CommandLineOptions parse(std::vector<const char*> arguments) {
    // The parser skips the first element as the program's name, so without this the first flag of
    // each test would go unread.
    arguments.insert(arguments.begin(), "ostrelin");
    return parseArguments(arguments);
}

TEST(CommandLine, ChoosesTheMode) {
    EXPECT_TRUE(parse({}).engineMode);
    EXPECT_EQ(parse({}).error, "");
    // A tablebase path alone does not leave engine mode.
    EXPECT_TRUE(parse({"-e", "tables"}).engineMode);

    const CommandLineOptions batch =
        parse({"-m", "-d", "-e", "tables", "-t", "suite.pgn", "-b", "games.pgn"});
    EXPECT_EQ(batch.error, "");
    EXPECT_FALSE(batch.engineMode);
    EXPECT_TRUE(batch.moduleTest);
    EXPECT_TRUE(batch.evaluationOnly);
    EXPECT_EQ(batch.tablebasePath, "tables");
    EXPECT_EQ(batch.testsuiteFile, "suite.pgn");
    EXPECT_EQ(batch.bookFile, "games.pgn");

    // A repeated flag overwrites the earlier one, and a value is never taken for a flag.
    const CommandLineOptions repeated = parse({"-t", "a.pgn", "-t", "-m", "-b", "-x"});
    // The second -t takes "-m" as its file, so module test stays off, and -b takes "-x". The -b is
    // accepted because -t is present.
    EXPECT_EQ(repeated.error, "");
    EXPECT_FALSE(repeated.moduleTest);
    EXPECT_EQ(repeated.testsuiteFile, "-m");
    EXPECT_EQ(repeated.bookFile, "-x");

    // The program's name is no argument, whatever it is.
    EXPECT_EQ(parseArguments(std::vector<const char*>{"-x"}).error, "");
}

// Only the first fault is told.
TEST(CommandLine, DescribesWhatIsWrong) {
    // A flag that ends the list lacks its value, and -b also needs -m or -t beside it: -d and -e
    // do not count. In the last case both "-y" and the bare "-t" are wrong, and "-y" is the one
    // reported.
    const struct {
        std::vector<const char*> arguments;
        std::string_view error;
    } cases[] = {
        {{"-x"}, "Unknown flag '-x'."},
        {{"--book", "games.pgn"}, "Unknown flag '--book'."},
        {{"-M"}, "Unknown flag '-M'."},
        {{"-m", "suite.pgn"}, "Argument 'suite.pgn' belongs to no flag."},
        {{"-m", ""}, "Argument '' belongs to no flag."},
        {{"-t"}, "Flag '-t' must be followed by a test-suite file."},
        {{"-m", "-e"}, "Flag '-e' must be followed by a list of directories."},
        {{"-m", "-b"}, "Flag '-b' must be followed by a PGN file."},
        {{"-b", "games.pgn"}, "Flag '-b' works only together with '-m' or '-t'."},
        {{"-d", "-e", "tables", "-b", "games.pgn"}, "Flag '-b' works only together with '-m' or '-t'."},
        {{"-t", "/dev/null", "-b"}, "Flag '-b' must be followed by a PGN file."},
        {{"-y", "-t"}, "Unknown flag '-y'."},
    };
    for (const auto& [arguments, error] : cases) {
        std::string trace;
        for (const char* argument : arguments) trace += std::string(argument) + ' ';
        EXPECT_EQ(parse(arguments).error, error) << trace;
    }
}

TEST(CommandLine, ShowsTheUsageUnderTheProgramsName) {
    const std::string usage = getUsage("build/release/ostrelin-i386");
    EXPECT_TRUE(usage.starts_with("Usage: ostrelin-i386 [-m] [-t file.pgn] [-d] [-b file.pgn] [-e dirs]\n"))
        << usage;
    // The line break and two spaces match a flag's own description line, not its mention in
    // brackets in the first line.
    for (const char* flag : {"\n  -m ", "\n  -t file.pgn ", "\n  -d ", "\n  -b file.pgn ", "\n  -e dirs "})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    // An empty program name falls back to "ostrelin".
    EXPECT_TRUE(getUsage("").starts_with("Usage: ostrelin [")) << getUsage("");
}

}  // namespace
}  // namespace ostrelin
