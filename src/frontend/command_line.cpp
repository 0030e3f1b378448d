/*
 * Turns the argument list into options and words the messages for a call that does not fit. Flags
 * that take a value are looked up in a table, which also supplies the text of the error when the
 * value is missing. Parsing goes on after an error but keeps the first one, and the rule that
 * joins several flags is checked last.
 */
#include "frontend/command_line.h"

#include <algorithm>
#include <iterator>

#include "support/text.h"

namespace ostrelin {
namespace {

struct ValueFlag {
    std::string_view flag;
    std::string_view value;  // what must follow it
    // Names the member to fill, so a further flag with a value needs an entry in the table but no
    // branch in the parser.
    std::optional<std::string> CommandLineOptions::*setting;
};

constexpr ValueFlag valueFlags[] = {
    {"-t", "a test-suite file", &CommandLineOptions::testsuiteFile},
    {"-e", "a list of directories", &CommandLineOptions::tablebasePath},
    {"-b", "a PGN file", &CommandLineOptions::bookFile},
};

std::string describeStrayArgument(std::string_view argument) {
    // A lone "-" is reported as a plain argument, not as a flag.
    if (argument.starts_with('-') && argument.size() > 1)
        return formatText("Unknown flag '%.*s'.", static_cast<int>(argument.size()), argument.data());
    return formatText("Argument '%.*s' belongs to no flag.", static_cast<int>(argument.size()),
                      argument.data());
}

}  // namespace

CommandLineOptions parseArguments(std::span<const char* const> arguments) {
    CommandLineOptions options;
    const auto fail = [&options](std::string error) {
        if (options.error.empty()) options.error = std::move(error);
    };
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view flag = arguments[index];
        const auto* valueFlag = std::ranges::find(valueFlags, flag, &ValueFlag::flag);
        if (flag == "-m") {
            options.moduleTest = true;
        } else if (flag == "-d") {
            options.evaluationOnly = true;
        } else if (valueFlag == std::end(valueFlags)) {
            fail(describeStrayArgument(flag));
        } else if (index + 1 < arguments.size()) {
            // Whatever follows is the value, even another flag: "-t -m" names a file "-m" and
            // leaves moduleTest off. The increment keeps the loop from reading the value again as
            // a flag.
            options.*valueFlag->setting = arguments[++index];
        } else {
            fail(formatText("Flag '%.*s' must be followed by %.*s.", static_cast<int>(flag.size()),
                            flag.data(), static_cast<int>(valueFlag->value.size()), valueFlag->value.data()));
        }
    }
    // Settled after the loop, so that "-b" may stand before "-m" or "-t".
    options.engineMode = !options.moduleTest && !options.testsuiteFile;
    if (options.bookFile && options.engineMode) fail("Flag '-b' works only together with '-m' or '-t'.");
    return options;
}

std::string getUsage(std::string_view programName) {
    // Without a slash npos + 1 wraps to 0 and the whole name stays; "bin/" leaves nothing, and the
    // default below steps in.
    const std::string name(programName.substr(programName.find_last_of('/') + 1));
    return formatText(
        "Usage: %s [-m] [-t file.pgn] [-d] [-b file.pgn] [-e dirs]\n"
        "Without -m or -t it speaks UCI on standard input and output; -m, -t and -b run in this order:\n"
        "  -m           self-test of every module, with moduletest.pgn from the working directory\n"
        "  -t file.pgn  solves the test suite in the file\n"
        "  -d           with -t or -m: evaluates the positions that are not mate problems instead of\n"
        "               searching them\n"
        "  -b file.pgn  with -m or -t: builds the opening book book.bki and book.bkm in the working\n"
        "               directory from the games\n"
        "  -e dirs      opens the endgame tables of these directories at start, as NalimovPath does\n",
        name.empty() ? "ostrelin" : name.c_str());
}

}  // namespace ostrelin
