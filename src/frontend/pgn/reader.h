// Reading games in portable game notation: a file with the games that the game scan found in it, and
// one game's text, its tags and its move text with comments, glyphs and nested variations, played out
// on a board so that every move is stored with the position before it.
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
    int numberOfGames = 0;
    File file;
    std::string path;
    // Whether the source holds anything but blanks, line ends and byte-order marks.
    bool holdsText = false;
    // A game that the scan found could not be read where it was: the source shrank or changed since, or
    // a read failed. What is read from the source can no longer be trusted.
    bool gameLost = false;
};

// False when the file cannot be opened or read. A source that can't be seeked, such as a pipe, is read
// to its end here and kept in a temporary file without a name; a "###" line says when that fails.
[[nodiscard]] bool openPgnFile(PgnFile& pgnFile, const std::string& path);
void closePgnFile(PgnFile& pgnFile);

// The text of game `index`, counted from 1, without its NUL bytes and byte-order marks; nothing when
// there is no such game, or, after a "###" line and with `gameLost` set, when it can't be read where
// the scan found it.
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
    int bracketsWithoutMove = 0;    // a '(' with no move before it in its line, read with its ')' as absent
    bool mainLineNullMove = false;  // the main line was read up to a null move
};

// Fills the tags, the move text and the move tree; the move text begins where the game scan says. A game
// whose start position is refused gets its tags and move text but no moves.
std::optional<PgnInputError> parseGame(std::string_view text, PgnGame& game);

// Shows the error and the board, waits for a key and ends the program: a collection with a broken game
// cannot be trusted.
[[noreturn]] void haltOnInputError(const PgnInputError& error);

// Game `index` of the file, counted from 1; nothing when there is no such game or it is lost, as
// readGameText tells. Halts on bad input.
std::optional<PgnGame> loadGame(PgnFile& pgnFile, int index);

// The value of the tag with exactly this name, cut to MAX_TAG_LENGTH; empty when there is none.
std::string getTagValue(std::string_view text, std::string_view name);

// Reads the main line of a move text, played from `position`, with its variations: a '(' with a move
// before it reads a variation of that move, and one without is read, with the ')' that closes it, as if
// it were not there. A variation nested deeper than MAX_VARIATION_DEPTH is passed over whole, and the
// main line reads on after a ')' that closes nothing; `skips` counts all three. Comments, from '{' to the
// first '}' or from ';' to the end of the line, and lines that begin with '%' are no moves. A null move ends
// its line: the rest of its variation is passed over, and in the main line the rest of the text.
std::optional<PgnInputError> parseMoveText(std::string_view text, const Position& position,
                                           MoveTree& firstNode, MoveTextSkips& skips);

}  // namespace ostrelin
