#include "frontend/uci/loop.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "frontend/uci/engine_state.h"
#include "frontend/uci/options.h"
#include "frontend/uci/search_commands.h"
#include "frontend/uci/words.h"
#include "support/io.h"
#include "support/text.h"

namespace ostrelin {
namespace {

constexpr const char* versionText = sizeof(void*) == 8 ? "1.3.5 Linux" : "1.3.5 ZT Linux";

// What a line holds beyond this is dropped.
constexpr std::size_t maxLineLength = 8191;

void handleUci(std::string_view) {
    sendToGui("id name Ostrelin %s", versionText);
    sendToGui("id author Orwin Maddax");
    announceOptions();
    sendToGui("uciok");
}

// A front end waits for "readyok", after "ucinewgame" too, so whatever the next search needs is made
// ready here rather than on the clock of its first move: the threads' own tables, and the empty tables
// of a new game. A search that still runs keeps them as they are until the next "go".
void handleIsReady(std::string_view) {
    if (!engineState.searchRunning && (newGameFlag || !searchThreadsArePrepared())) {
        stopSearchAndWait();  // a search that has answered may still be ending its other threads
        prepareSearchThreads();
        clearTablesOfNewGame();
    }
    sendToGui("readyok");
}

// The threads are not waited for: the program ends at once.
void handleQuit(std::string_view) {
    stopSearch();
}

struct Command {
    std::string_view word;
    void (*handle)(std::string_view line);
};

constexpr Command commands[] = {
    {"uci", handleUci},
    {"isready", handleIsReady},
    {"ucinewgame", handleNewGame},
    {"setoption", handleSetOption},
    {"position", handlePosition},
    {"stop", handleStop},
    {"ponderhit", handlePonderhit},
    {"go", handleGo},
    {"quit", handleQuit},
};

// With its line feed, if there is room for it; nothing once the input has ended. The rest of a line
// that is too long is read and dropped, so that none of it is taken for a command.
std::optional<std::string> readLine() {
    std::string line;
    std::size_t dropped = 0;
    for (int character; !line.ends_with('\n') && (character = std::getchar()) != EOF;) {
        if (line.size() < maxLineLength)
            line += static_cast<char>(character);
        else if (character == '\n')
            break;
        else
            ++dropped;
    }
    if (dropped > 0) logDebug("### Line cut to %zu characters: %zu dropped.\n", maxLineLength, dropped);
    return line.empty() ? std::nullopt : std::optional(std::move(line));
}

}  // namespace

void runUciLoop() {
    std::signal(SIGINT, SIG_IGN);
    while (const auto text = readLine()) {
        const std::string_view line = trimString(*text);
        const std::lock_guard lock(engineState.outputMutex);
        const std::string word = copyToken(line);
        const auto* command = std::ranges::find(commands, word, &Command::word);
        if (command == std::end(commands)) continue;
        command->handle(line);
        if (command->handle == handleQuit) return;
    }
}

}  // namespace ostrelin
