// Positions in Forsyth-Edwards notation.
#pragma once

#include <optional>
#include <string_view>

#include "board/position.h"

namespace ostrelin {

constexpr std::string_view START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The way in for text from outside: a complete position that the engine can safely play, or nothing.
// The move number, or both counters, may be missing.
std::optional<Position> getPlayablePosition(std::string_view fen);

// Reads all six fields as they stand; initializePosition() must follow.
[[nodiscard]] bool readFen(std::string_view text, Position& position);

// Reads the first field and returns its length.
std::optional<std::size_t> readFenBoard(std::string_view text, Position& position);

std::string writeFen(const Position& position);

}  // namespace ostrelin
