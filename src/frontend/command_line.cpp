#include "frontend/command_line.h"

#include <string_view>

namespace ostrelin {

CommandLineOptions parseArguments(std::span<const char* const> arguments) {
    CommandLineOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view flag = arguments[index];
        const bool hasValue = index + 1 < arguments.size();
        if (flag == "-m")
            options.moduleTest = true;
        else if (flag == "-d")
            options.evaluationOnly = true;
        else if (flag == "-t" && hasValue)
            options.testsuiteFile = arguments[++index];
        else if (flag == "-e" && hasValue)
            options.tablebasePath = arguments[++index];
        else if (flag == "-b" && hasValue)
            options.bookFile = arguments[++index];
    }
    options.engineMode = !options.moduleTest && !options.testsuiteFile;
    return options;
}

}  // namespace ostrelin
