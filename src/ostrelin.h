// The vocabulary that every layer speaks: squares, colours, pieces, moves and values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ostrelin {

// ---- Colours ----

enum Color : int { WHITE, BLACK };

constexpr Color opponent(Color color) {
    return static_cast<Color>(color ^ 1);
}

// ---- Squares ----

// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE = -1
};
// clang-format on

// Files and ranks are plain numbers, because the code does arithmetic on them.
constexpr int FILE_A = 0, FILE_B = 1, FILE_C = 2, FILE_D = 3, FILE_E = 4, FILE_F = 5, FILE_G = 6, FILE_H = 7;
constexpr int RANK_1 = 0, RANK_2 = 1, RANK_3 = 2, RANK_4 = 3, RANK_5 = 4, RANK_6 = 5, RANK_7 = 6, RANK_8 = 7;

constexpr Square getSquare(int file, int rank) {
    return static_cast<Square>(file + 8 * rank);
}

constexpr int getFile(Square square) {
    return square & 7;
}

constexpr int getRank(Square square) {
    return square >> 3;
}

// The square as `color` sees it from its own side of the board.
constexpr Square getFlippedSquare(Square square, Color color) {
    return static_cast<Square>(square ^ (56 * color));
}

constexpr int getRelativeRank(Square square, Color color) {
    return getRank(getFlippedSquare(square, color));
}

// The next square in the direction in which the pawns of `color` move.
constexpr Square getSquareAhead(Square square, Color color) {
    return static_cast<Square>(color == WHITE ? square + 8 : square - 8);
}

constexpr Square getMidpoint(Square a, Square b) {
    return static_cast<Square>((a + b) >> 1);
}

inline std::string formatSquare(Square square) {
    return {static_cast<char>('a' + getFile(square)), static_cast<char>('1' + getRank(square))};
}

// NO_SQUARE unless the two characters name a square of the board.
constexpr Square parseSquare(char file, char rank) {
    const bool onBoard = file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8';
    return onBoard ? getSquare(file - 'a', rank - '1') : NO_SQUARE;
}

// ---- Pieces ----

// Bit 0 is the colour; a piece's kind is the code of its white form. The queen's bits are the union
// of the rook's and the bishop's.
// clang-format off
enum Piece : std::uint8_t {
    NO_PIECE = 0,
    KING   =  4, WHITE_KING   = KING,   BLACK_KING,
    ROOK   =  6, WHITE_ROOK   = ROOK,   BLACK_ROOK,
    KNIGHT =  8, WHITE_KNIGHT = KNIGHT, BLACK_KNIGHT,
    BISHOP = 10, WHITE_BISHOP = BISHOP, BLACK_BISHOP,
    PAWN   = 12, WHITE_PAWN   = PAWN,   BLACK_PAWN,
    QUEEN  = 14, WHITE_QUEEN  = QUEEN,  BLACK_QUEEN,
};
// clang-format on

constexpr Piece getPiece(Piece kind, Color color) {
    return static_cast<Piece>(kind | static_cast<int>(color));
}

constexpr Piece getKind(Piece piece) {
    return static_cast<Piece>(piece & 14);
}

constexpr Color getColor(Piece piece) {
    return static_cast<Color>(piece & 1);
}

constexpr bool isSlider(Piece piece) {
    return (piece & 2) != 0;
}

// ---- Tables ----

template <typename T>
using ByColor = std::array<T, 2>;
template <typename T>
using ByPiece = std::array<T, 16>;
template <typename T>
using BySquare = std::array<T, 64>;

// Bit n stands for square n.
using Bitboard = std::uint64_t;

// ---- Castling rights ----

using CastlingRights = std::uint8_t;
constexpr CastlingRights WHITE_00 = 1, WHITE_000 = 2, BLACK_00 = 4, BLACK_000 = 8;
constexpr ByColor<CastlingRights> castlingsOfColor = {WHITE_00 | WHITE_000, BLACK_00 | BLACK_000};

// ---- Moves ----

// Bits 0-5 from, 6-11 to, 12-15 the kind promoted to, 16-31 a signed value that orders move lists.
// Castling is the king's two-square move.
using Move = std::uint32_t;

constexpr Move getPackedMove(Square from, Square to, Piece promotion) {
    return from | to << 6 | promotion << 12;
}

constexpr Move getPackedMoveFromTo(Square from, Square to) {
    return getPackedMove(from, to, NO_PIECE);
}

constexpr Move NULL_MOVE = getPackedMoveFromTo(A1, A1);
constexpr Move NO_MOVE = getPackedMoveFromTo(A1, B4);  // no piece moves like this

// The move without its value, as tables, lines and the book keep it.
constexpr std::uint16_t getStoredMove(Move move) {
    return static_cast<std::uint16_t>(move);
}

constexpr Move packMoveValue(Move move, int value) {
    return getStoredMove(move) | static_cast<Move>(value) << 16;
}

constexpr Move getPackedMoveWithValue(Square from, Square to, Piece promotion, int value) {
    return packMoveValue(getPackedMove(from, to, promotion), value);
}

constexpr void setMoveValue(Move& move, int value) {
    move = packMoveValue(move, value);
}

constexpr Square getFromSquare(Move move) {
    return static_cast<Square>(move & 63);
}

constexpr Square getToSquare(Move move) {
    return static_cast<Square>(move >> 6 & 63);
}

constexpr Piece getPromotionPiece(Move move) {
    return static_cast<Piece>(move >> 12 & 15);
}

constexpr int getMoveValue(Move move) {
    return static_cast<std::int32_t>(move) >> 16;
}

constexpr bool movesAreEqual(Move a, Move b) {
    return getStoredMove(a) == getStoredMove(b);
}

constexpr bool isNullMove(Move move) {
    return getFromSquare(move) == getToSquare(move);
}

// ---- Packed values ----

// An opening and an endgame value in one word, so that one addition sums both. A plain integer added
// to it counts in the opening only.
using PackedValue = std::int32_t;

constexpr PackedValue pack(int opening, int endgame) {
    return opening + 65536 * endgame;
}

constexpr int getOpeningValue(PackedValue value) {
    return static_cast<std::int16_t>(value);
}

// Rounding up takes back what a negative opening half has borrowed.
constexpr int getEndgameValue(PackedValue value) {
    return (value + 32768) >> 16;
}

// Turns a value that is good for `color` into one from white's point of view, and back.
constexpr int signedFor(Color color, int value) {
    return color == WHITE ? value : -value;
}

// ---- Search values ----

// Centipawns for the side to move. Mating at ply p is worth VALUE_MATE - p.
constexpr int VALUE_MATE = 30000;
constexpr int VALUE_MATED = -VALUE_MATE;
constexpr int VALUE_MATE_LIMIT = 29900;  // from here on the search takes a value for a mate

}  // namespace ostrelin
