// The king-and-pawn bitbase: the result with best play of every position in which each side has its
// king and at most one pawn, two bits per position, so that the evaluation can call such a draw a draw.
// The table is worked out when the program is built (see tools/) and is part of its constant data.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"

namespace ostrelin {

// Entries seen from the side to move.
constexpr int KPK_DRAW = 0;
constexpr int KPK_WIN = 1;
constexpr int KPK_LOSS = 2;

// Where a missing pawn is said to stand.
constexpr Square KPK_NO_PAWN = A8;

constexpr int KPK_BITBASE_WORDS = 153664;

// Entry e takes bits 2e and 2e + 1: bit b is bit b mod 64 of word b / 64.
extern const std::array<std::uint64_t, KPK_BITBASE_WORDS> kpkBitbase;

// Kings and at most one pawn a side, and no en-passant capture to consider.
bool isKpkpCandidate(const Position& position);

// +800 when the side to move wins, -800 when it loses, 0 for a draw. Only for a candidate.
int probeKpkBitbase(const Position& position);

// The bit number of the position's entry, after it has been turned so that the side to move plays
// up the board and its king stands on files a to d.
std::uint32_t getKpkBitbaseIndex(const Position& position);

// Numbers the squares of files a to d from 0 to 31.
constexpr std::uint32_t getBitbaseSquareIndex(Square square) {
    return static_cast<std::uint32_t>(getFile(square) + 4 * getRank(square));
}

// k1 and p1 belong to the side to move, which plays up the board; k1 stands on files a to d. A pawn
// that is missing stands on KPK_NO_PAWN.
constexpr std::uint32_t getKpkBitbaseBitIndex(Square k1, Square k2, Square p1, Square p2) {
    const auto entry = getBitbaseSquareIndex(k1) + 32U * k2 + 2048U * (p1 - A2) + 100352U * (p2 - A2);
    return 2 * entry;
}

}  // namespace ostrelin
