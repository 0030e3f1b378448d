// The commands that set up and steer a search. Each gets the whole trimmed line and runs under the
// output mutex.
#pragma once

#include <string_view>

namespace ostrelin {

// Builds the game from the start position or a FEN text and a list of moves.
void handlePosition(std::string_view line);

// A new game begins: its tables are emptied before its first search.
void handleNewGame(std::string_view line);

// Reads the clocks and starts a search of the game's current position.
void handleGo(std::string_view line);

// Ends a running search, or prints the answer that a ponder search held back.
void handleStop(std::string_view line);

// The move pondered on was played: the search goes on under the clock, or ends at once.
void handlePonderhit(std::string_view line);

}  // namespace ostrelin
