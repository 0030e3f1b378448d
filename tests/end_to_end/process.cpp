/*
 * Starts a program with its standard input and output tied to two pipes and exchanges lines with
 * it. What arrives gathers in one buffer, from which whole lines are handed out; the rest goes to
 * the caller at the end. Ending closes the input first, drains the output and only then collects
 * the status.
 */
#include "end_to_end/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace ostrelin {
namespace {

constexpr int patienceInMilliseconds = 120'000;

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory) {
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // A write to a program that has ended must fail with an error, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The programs end at once, without the exit handlers that would turn a race found on the way
    // into a failed status; so the first one ends them.
    setenv("TSAN_OPTIONS", "halt_on_error=1", 0);
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the parent's pipe ends out of the program, which would otherwise hold
    // its own input open and never see it end. The copies that dup2 makes stay open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 || (id = fork()) < 0)
        throw std::runtime_error("cannot start " + program);
    if (id == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        if (chdir(directory.c_str()) == 0) execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(toChild[0]);
    // With this end still open here, the test would never see the output end.
    close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
}

// A program that the test has left running must still end cleanly; a sanitizer's report shows here.
Process::~Process() {
    if (id > 0 && std::uncaught_exceptions() == 0) {
        EXPECT_EQ(finish().status, 0);
    } else if (id > 0) {
        kill(id, SIGKILL);
        waitpid(id, nullptr, 0);
    }
    if (input >= 0) close(input);
    close(output);
}

void Process::send(std::string_view line) {
    const std::string text = std::string(line) + '\n';
    if (write(input, text.data(), text.size()) != std::ssize(text))
        throw std::runtime_error("the program did not take: " + text);
}

Lines Process::readUntil(std::string_view prefix) {
    Lines lines;
    while (lines.empty() || !lines.back().starts_with(prefix)) {
        // Part of a line stays in the buffer until its line feed comes.
        if (const std::size_t end = unread.find('\n'); end != std::string::npos) {
            lines.push_back(unread.substr(0, end));
            unread.erase(0, end + 1);
        } else if (!readMore()) {
            throw std::runtime_error("the output ended before: " + std::string(prefix));
        }
    }
    return lines;
}

Process::Ending Process::finish() {
    // The output is drained before the wait, since a program blocked on a full pipe would never
    // exit.
    close(std::exchange(input, -1));
    while (readMore()) continue;
    int status = 0;
    waitpid(std::exchange(id, -1), &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), std::move(unread)};
}

bool Process::readMore() {
    pollfd request = {output, POLLIN, 0};
    if (poll(&request, 1, patienceInMilliseconds) <= 0)
        throw std::runtime_error("the program has fallen silent");
    char buffer[4096];
    const ssize_t length = read(output, buffer, sizeof buffer);
    if (length > 0) unread.append(buffer, length);
    return length > 0;
}

}  // namespace ostrelin
