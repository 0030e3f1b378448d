// Sets of squares: fixed masks, counting, visiting in a stated order, and shifting.
#pragma once

#include <bit>
#include <iterator>

#include "ostrelin.h"

namespace ostrelin {

constexpr Bitboard squareBit(Square square) {
    return Bitboard{1} << square;
}

template <typename... Squares>
constexpr Bitboard squareSet(Squares... squares) {
    return (squareBit(squares) | ...);
}

constexpr Bitboard getFileMask(int file) {
    return Bitboard{0x0101010101010101} << file;
}

constexpr Bitboard getRankMask(int rank) {
    return Bitboard{0xFF} << 8 * rank;
}

// The rank as `color` counts it.
constexpr Bitboard getRelativeRankMask(int rank, Color color) {
    return getRankMask(color == WHITE ? rank : RANK_8 - rank);
}

constexpr Bitboard allSquares = ~Bitboard{0};
constexpr Bitboard darkSquares = 0xAA55AA55AA55AA55;
constexpr Bitboard lightSquares = ~darkSquares;
constexpr Bitboard notFileA = ~getFileMask(FILE_A);
constexpr Bitboard notFileH = ~getFileMask(FILE_H);
constexpr Bitboard borderSquares = ~notFileA | ~notFileH | getRankMask(RANK_1) | getRankMask(RANK_8);
constexpr ByColor<Bitboard> seventhRank = {getRankMask(RANK_7), getRankMask(RANK_2)};

// ---- Counting and scanning ----

constexpr bool testSquare(Bitboard set, Square square) {
    return (set >> square & 1) != 0;
}

constexpr int getNumberOfSetSquares(Bitboard set) {
    return std::popcount(set);
}

constexpr bool hasSeveralSquares(Bitboard set) {
    return (set & (set - 1)) != 0;
}

// The set must not be empty.
constexpr Square getLowestSquare(Bitboard set) {
    return static_cast<Square>(__builtin_ctzll(set));
}

// The set must not be empty.
constexpr Square getHighestSquare(Bitboard set) {
    return static_cast<Square>(63 ^ __builtin_clzll(set));
}

// Takes the lowest square out of the set; NO_SQUARE when it is empty.
constexpr Square getFirstSquare(Bitboard& set) {
    if (set == 0) return NO_SQUARE;
    const Square square = getLowestSquare(set);
    set &= set - 1;
    return square;
}

// Takes the highest square out of the set; NO_SQUARE when it is empty.
constexpr Square getLastSquare(Bitboard& set) {
    if (set == 0) return NO_SQUARE;
    const Square square = getHighestSquare(set);
    set ^= squareBit(square);
    return square;
}

// Lets a for loop visit a set; made by lowestFirst() and highestFirst().
template <bool ascending>
struct SquareRange {
    Bitboard rest;

    constexpr SquareRange begin() const { return *this; }
    constexpr std::default_sentinel_t end() const { return {}; }
    constexpr bool operator==(std::default_sentinel_t) const { return rest == 0; }
    constexpr Square operator*() const { return ascending ? getLowestSquare(rest) : getHighestSquare(rest); }
    constexpr void operator++() { ascending ? getFirstSquare(rest) : getLastSquare(rest); }
};

constexpr SquareRange<true> lowestFirst(Bitboard set) {
    return {set};
}

constexpr SquareRange<false> highestFirst(Bitboard set) {
    return {set};
}

// Bit f is set when file f holds a square of the set.
constexpr std::uint8_t getFileSet(Bitboard set) {
    set |= set >> 32;
    set |= set >> 16;
    return static_cast<std::uint8_t>(set | set >> 8);
}

// How many files lie between the set's outermost squares: 0 for one file, 7 for both edges.
constexpr int getFileSpan(Bitboard set) {
    const std::uint8_t files = getFileSet(set);
    return files == 0 ? 0 : 7 - std::countl_zero(files) - std::countr_zero(files);
}

// ---- Shifting ----

template <Color us>
constexpr Bitboard shiftForward(Bitboard set) {
    return us == WHITE ? set << 8 : set >> 8;
}

template <Color us>
constexpr Bitboard shiftBackward(Bitboard set) {
    return shiftForward<opponent(us)>(set);
}

constexpr Bitboard shiftOneFileUp(Bitboard set) {
    return (set & notFileH) << 1;
}

constexpr Bitboard shiftOneFileDown(Bitboard set) {
    return (set & notFileA) >> 1;
}

constexpr Bitboard shiftToNeighbourFiles(Bitboard set) {
    return shiftOneFileUp(set) | shiftOneFileDown(set);
}

template <Color us>
constexpr Bitboard getPawnAttacks(Bitboard pawns) {
    return shiftForward<us>(shiftToNeighbourFiles(pawns));
}

// Every square that is a king's step away from a square of the set.
constexpr Bitboard getNeighbourSquares(Bitboard set) {
    const Bitboard beside = shiftToNeighbourFiles(set);
    return beside | shiftForward<WHITE>(set | beside) | shiftForward<BLACK>(set | beside);
}

}  // namespace ostrelin
