// Picking a command line apart, and moves in the protocol's coordinate notation. The parameters of a
// command are whole words that may stand anywhere in the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ostrelin.h"

namespace ostrelin {

// Tokens, option names and option values are cut to this length.
constexpr std::size_t MAX_TOKEN_LENGTH = 255;

// Where the word stands in the text as a word of its own: "ponder" is not found in "ponderhit".
std::optional<std::size_t> findWord(std::string_view text, std::string_view word);

// What follows the word.
std::optional<std::string_view> getTextAfter(std::string_view line, std::string_view word);

// Takes the first token off the text; it is empty when there is none.
std::string_view takeToken(std::string_view& text);

std::string copyToken(std::string_view text);

// `fallback` when the word is absent, 0 when no number follows it.
int getIntAfter(std::string_view line, std::string_view word, int fallback);

// "e2e4", or "e7e8q" with the letter in either case; legality is not looked at. NO_MOVE unless the
// token starts with two squares of the board.
Move parseCoordinateMove(std::string_view token);

// "e2e4", "e7e8q". Front ends take only the lower-case letter for a promotion.
std::string formatUciMove(Move move);

}  // namespace ostrelin
