// Moves in standard algebraic notation, as people write them in game scores: written from a move, and
// read from a word. Both follow one rule for which parts of a word a move needs.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"

namespace ostrelin {

// Other pieces of the mover's code that could go to the same square; which of these stand on the
// mover's file and which on its rank.
constexpr int AMBIGUOUS = 1, SAME_FILE = 2, SAME_RANK = 4;

int getSanAmbiguity(const Position& position, Move move);

// "Nbd7", "exd8=Q+", "O-O-O#". A move that is not legal here is written as "(illegal move: e2-e5)".
std::string formatSanMove(const Position& position, Move move);

// Where the word that begins at `index` ends: at a blank (a UTF-8 no-break space is one), at one of
// "{}();$", or at the end of the text.
std::size_t findWordEnd(std::string_view text, std::size_t index);

// The blank at `index`: its length in bytes, 0 when there is none.
std::size_t getBlankLength(std::string_view text, std::size_t index);

// The move in a word of move text, without the number of its move in front ("12.Nf3", "12...Nf6").
// Empty when the word is meant as no move: a result, a move number alone, or marks and signs alone
// ("!", "+-", "..."). Anything with a letter, a digit or a chess figure in it is meant as a move.
std::string_view getMoveWord(std::string_view word);

// "--" and "Z0", by which annotators let a side pass.
bool isNullMoveWord(std::string_view word);

// The one legal move that the word names here; NO_MOVE when the word is not made of the parts of a
// move, or when no legal move, or more than one, agrees with every part that it gives. A word may give
// more than it must ("Ng1f3", "e2-e4") and carry the marks "+", "#", "!", "?", "!!", "??", "!?" and
// "?!", and "e.p." or "ep" after an en-passant capture. Castling is "O-O" or "O-O-O", with the letter
// O or the digit 0.
Move parseSanMove(std::string_view word, const Position& position);

}  // namespace ostrelin
