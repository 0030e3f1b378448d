// Where a position stands in its table: the number of its entry, worked out from the squares of its men.
// Every class and side to move follows one rule; what differs between them is a plan, made once per side,
// of which men lead and in which order the others are counted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ostrelin.h"

namespace ostrelin {

// The squares of one colour's men. Men of one kind fill their slots from the first, in any order; the
// slots that the class does not use are never read.
using PieceSquareList = std::array<Square, 16>;

constexpr int PAWN_SLOT = 0, KNIGHT_SLOT = 3, BISHOP_SLOT = 6, ROOK_SLOT = 9, QUEEN_SLOT = 12, KING_SLOT = 15;
constexpr int SLOTS_PER_KIND = 3;

constexpr int getFirstSlot(Piece kind) {
    switch (kind) {
        case PAWN: return PAWN_SLOT;
        case KNIGHT: return KNIGHT_SLOT;
        case BISHOP: return BISHOP_SLOT;
        case ROOK: return ROOK_SLOT;
        case QUEEN: return QUEEN_SLOT;
        default: return KING_SLOT;
    }
}

// No pawn of the side to move can take en passant.
constexpr auto NO_EN_PASSANT = static_cast<Square>(127);

// The entry of a position of class `id` with `side` to move. `white` and `black` are the men of the
// table's colours; `invert` says that they are the position's colours exchanged, so that the squares are
// to be mirrored top to bottom. `epSquare` is the square on which a pawn of the side to move can take en
// passant, as it stands on the board.
// Nothing for a position that no game can reach and the numbering has no place for: kings side by side,
// a man of the side to move touching the other king with an attack, a pawn on the first or last rank, or
// an en-passant square without its capture.
std::optional<std::uint64_t> calculateTablebaseIndex(int id, Color side, const PieceSquareList& white,
                                                     const PieceSquareList& black, Square epSquare,
                                                     bool invert);

// One more than the largest index that the rule can give for the side, en passant included.
std::uint64_t getIndexRange(int id, Color side);

}  // namespace ostrelin
