// Games back to text: the tag section in its fixed order, then the move text with move numbers,
// glyphs, comments and nested variations, wrapped for reading.
#pragma once

#include <string>
#include <string_view>

#include "frontend/pgn/game.h"
#include "search/search_variation.h"

namespace ostrelin {

constexpr std::size_t PGN_LINE_WIDTH = 79;

// "[White \"Tal\"]\n", or nothing when the value is empty.
std::string formatTagLine(std::string_view name, std::string_view value);

// The tags that are present, in the order of the record whatever order they were read in.
std::string generateTagSection(const PgnGame& game);

// The line that starts with `node`, its variations inside it, and the result at its end.
std::string generateMoveText(const MoveNode* node, std::string_view result);

// The tag section, an empty line and the move text.
std::string generateGameText(const PgnGame& game);

// The game of the start of a search's principal variation.
void setupGameFromVariation(const SearchVariation& variation, PgnGame& game);

}  // namespace ostrelin
