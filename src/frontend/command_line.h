// The program's arguments.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace ostrelin {

struct CommandLineOptions {
    bool moduleTest = false;                   // -m
    bool engineMode = true;                    // speak UCI; -m and -t turn it off
    bool evaluationOnly = false;               // -d
    std::optional<std::string> testsuiteFile;  // -t
    std::optional<std::string> bookFile;       // -b
    std::optional<std::string> tablebasePath;  // -e
};

// Whatever it does not know is ignored, and so is a flag that lacks its value.
CommandLineOptions parseArguments(std::span<const char* const> arguments);

}  // namespace ostrelin
