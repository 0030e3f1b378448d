// The program's arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrelin {

struct CommandLineOptions {
    bool moduleTest = false;                   // -m
    bool engineMode = true;                    // speak UCI; -m and -t turn it off
    bool evaluationOnly = false;               // -d
    std::optional<std::string> testsuiteFile;  // -t
    std::optional<std::string> bookFile;       // -b
    std::optional<std::string> tablebasePath;  // -e
    std::string error;                         // what is wrong with the arguments; empty when nothing is
};

// The first entry is the program's name. A repeated flag overwrites the earlier one. An argument that
// is no flag, a flag without its value and "-b" without "-m" or "-t" are errors, of which the first is
// described; nothing may run then.
CommandLineOptions parseArguments(std::span<const char* const> arguments);

// How the program is called, for the user who called it wrongly.
std::string getUsage(std::string_view programName);

}  // namespace ostrelin
