// Reading games in portable game notation: where each game of a file begins, the values of its tags,
// and its move text with comments, glyphs and nested variations, played out on a board so that every
// move is stored with the position before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/pgn/game.h"
#include "support/file.h"

namespace ostrelin {

// Variations nested deeper than this are left out; each level is a frame of the reader.
constexpr int MAX_VARIATION_DEPTH = 1000;

// An open file and where its games begin.
struct PgnFile {
    // Entry i - 1 is the offset of the '[' that opens game i; a last entry holds the end of the file.
    std::vector<std::uint64_t> gameStart;
    // The texts of the games of a source that can't be read twice, such as a pipe; empty otherwise.
    std::vector<std::string> gameText;
    int numberOfGames = 0;
    File file;
};

// False when the file cannot be opened or read. A source that can't be seeked is read to its end here.
[[nodiscard]] bool openPgnFile(PgnFile& pgnFile, const std::string& path);
void closePgnFile(PgnFile& pgnFile);

// The text of game `index`, counted from 1, without its NUL bytes and byte-order marks; nothing when
// there is no such game.
std::optional<std::string> readGameText(PgnFile& pgnFile, int index);

// What stops the reading of a game's moves.
struct PgnInputError {
    std::string message;  // a "###" line
    Position position;    // where it happened
};

// What the reading of a move text passed over, for the "###" lines of its game.
struct MoveTextSkips {
    int deepVariations = 0;         // nested deeper than MAX_VARIATION_DEPTH
    int unmatchedBrackets = 0;      // a ')' of the main line that closes nothing
    bool mainLineNullMove = false;  // the main line was read up to a null move
};

// Fills the tags, the move text and the move tree; the move text follows the first empty line. A game
// whose start position is refused gets its tags and move text but no moves.
std::optional<PgnInputError> parseGame(std::string_view text, PgnGame& game);

// Shows the error and the board, waits for a key and ends the program: a collection with a broken game
// cannot be trusted.
[[noreturn]] void haltOnInputError(const PgnInputError& error);

// Game `index` of the file, counted from 1; nothing when there is no such game. Halts on bad input.
std::optional<PgnGame> loadGame(PgnFile& pgnFile, int index);

// The value of the tag with exactly this name, cut to MAX_TAG_LENGTH; empty when there is none.
std::string getTagValue(std::string_view text, std::string_view name);

// Reads a line of moves from `index` on, played from `position`, up to the ')' that closes it or the
// end of the text; a '(' with a move before it reads a variation of that move. A variation nested
// deeper than MAX_VARIATION_DEPTH is passed over whole, and the main line reads on after a ')' that
// closes nothing; `skips` counts both. Comments, from '{' to '}' or from ';' to the end of the line,
// and lines that begin with '%' are no moves. A null move ends its line: the rest of its variation is
// passed over, and in the main line the rest of the text.
std::optional<PgnInputError> parseMoveText(std::string_view text, std::size_t& index,
                                           const Position& position, MoveTree& firstNode,
                                           MoveTextSkips& skips, int depth = 0);

}  // namespace ostrelin
