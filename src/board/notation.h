// Pieces, moves, boards and values as text for people to read.
#pragma once

#include <string_view>

#include "board/position.h"

namespace ostrelin {

// By piece code: upper case for white, lower case for black, '*' for an empty square.
constexpr std::string_view pieceSymbol = "*???KkRrNnBbPpQq";

// Upper case for both colours.
constexpr char pieceLetter(Piece piece) {
    return pieceSymbol[getKind(piece)];
}

// NO_PIECE unless the character is a piece's symbol.
constexpr Piece pieceFromChar(char symbol) {
    const std::size_t code = pieceSymbol.find(symbol, KING);
    return code == std::string_view::npos ? NO_PIECE : static_cast<Piece>(code);
}

// "e2-e4", "e7-e8=Q".
std::string moveToText(Move move);

// Eight lines of symbols and who is to move.
std::string positionToDiagram(const Position& position);

// Values beyond this are shown as mates. Tablebase mates lie further off than any that the search finds.
constexpr int VALUE_SHOWN_AS_MATE = 29500;

// The full moves until the side to move mates, or is mated when the value is negative.
constexpr int getMovesToMate(int value) {
    return value > 0 ? (VALUE_MATE + 1 - value) / 2 : (value - VALUE_MATED) / 2;
}

// "0.35", "#2", "-#1".
std::string formatValue(int value);

// "01:02:05".
std::string formatTime(std::int64_t seconds);

void printPosition(const Position& position);
void printPositionAndHalt(const Position& position);

}  // namespace ostrelin
