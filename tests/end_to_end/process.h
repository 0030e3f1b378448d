// Runs a real program and talks to it over pipes.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>

#include "helpers.h"

namespace ostrelin {

using Lines = std::vector<std::string>;

// Every wait is for output or for the end of the program. One that lasts absurdly long throws.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& directory);
    Process(const Process&) = delete;
    ~Process();

    // The line feed is added.
    void send(std::string_view line);

    // The lines up to and including the first that starts with `prefix`.
    Lines readUntil(std::string_view prefix);

    struct Ending {
        int status;          // 128 plus the signal when the program was killed
        std::string output;  // what had not been read yet
    };

    // Closes the program's input and waits for it to end.
    Ending finish();

    pid_t getId() const { return id; }

private:
    bool readMore();

    pid_t id = -1;
    int input = -1;
    int output = -1;
    std::string unread;
};

// A test that runs once for each program built, in a directory of its own.
struct ProgramTest : testing::TestWithParam<std::string> {
    Process start(const std::vector<std::string>& arguments = {}) {
        return {GetParam(), arguments, directory.path};
    }
    std::string readLog() const { return readFile(directory.path / "ostrelin.log"); }
    bool is32Bit() const { return GetParam().ends_with("i386"); }

    TemporaryDirectory directory;
};

#define RUN_FOR_EACH_PROGRAM(suite)                                              \
    INSTANTIATE_TEST_SUITE_P(                                                    \
        , suite, testing::ValuesIn(std::vector<std::string>{OSTRELIN_PROGRAMS}), \
        [](const auto& run) { return run.param.ends_with("i386") ? "i386" : "x86_64"; })

}  // namespace ostrelin
