// Where a piece can go on an occupied board. Sliders use magic bitboards: multiplying the men that
// could block by a well-chosen number gathers them into a table index. A processor that can extract
// the bits under a mask gathers them with one instruction.
#pragma once

#include "board/geometry.h"

#if defined(__BMI2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ostrelin {

// Fills the geometry and attack tables; later calls do nothing.
void initializeModuleBitboard();

template <int indexBits>
struct MagicTable {
    BySquare<Bitboard> mask;  // the squares on which a man can block the slider
    BySquare<std::uint64_t> magic;
    BySquare<std::array<Bitboard, 1 << indexBits>> attacks;

    Bitboard& lookUp(Square square, Bitboard occupied) {
#if defined(__BMI2__) && defined(__x86_64__)
        // The processor gathers the men on the mask into the index itself, and the magic is not needed.
        return attacks[square][_pext_u64(occupied, mask[square])];
#else
        return attacks[square][(occupied & mask[square]) * magic[square] >> (64 - indexBits)];
#endif
    }
};

extern MagicTable<12> rookMagic;
extern MagicTable<9> bishopMagic;

inline Bitboard getRookMoves(Square square, Bitboard occupied) {
    return rookMagic.lookUp(square, occupied);
}

inline Bitboard getBishopMoves(Square square, Bitboard occupied) {
    return bishopMagic.lookUp(square, occupied);
}

inline Bitboard getQueenMoves(Square square, Bitboard occupied) {
    return getRookMoves(square, occupied) | getBishopMoves(square, occupied);
}

// The single and the double step.
inline Bitboard getPawnAdvances(Color color, Square square, Bitboard occupied) {
    const auto advance = [=](Bitboard pawn) {
        return (color == WHITE ? shiftForward<WHITE>(pawn) : shiftForward<BLACK>(pawn)) & ~occupied;
    };
    const Bitboard step = advance(squareBit(square));
    return step | advance(step & getRelativeRankMask(RANK_3, color));
}

// Where a pawn must stand to advance to the square.
inline Bitboard getPawnOrigin(Color color, Square square, Bitboard occupied) {
    const auto retreat = [=](Bitboard pawn) {
        return color == WHITE ? shiftBackward<WHITE>(pawn) : shiftBackward<BLACK>(pawn);
    };
    const Bitboard behind = retreat(squareBit(square));
    return behind & ~occupied & getRelativeRankMask(RANK_3, color) ? retreat(behind) : behind;
}

// A pawn attacks only squares that are occupied.
inline Bitboard getAttacks(Square square, Piece piece, Bitboard occupied) {
    switch (getKind(piece)) {
        case ROOK: return getRookMoves(square, occupied);
        case BISHOP: return getBishopMoves(square, occupied);
        case QUEEN: return getQueenMoves(square, occupied);
        case PAWN: return getAttacksInSet(piece, square, occupied);
        default: return pieceMoves[piece][square];
    }
}

// Everything but castling, the squares of the piece's own men included.
inline Bitboard getMoves(Square square, Piece piece, Bitboard occupied) {
    const Bitboard attacks = getAttacks(square, piece, occupied);
    return getKind(piece) == PAWN ? attacks | getPawnAdvances(getColor(piece), square, occupied) : attacks;
}

// The king's castling targets. Whether it would pass through check is not examined.
constexpr Bitboard getCastlingMoves(Color color, CastlingRights rights, Bitboard occupied) {
    rights &= castlingsOfColor[color];
    if (rights == 0) return 0;

    const int toBackRank = 56 * color;
    const Bitboard backRank = occupied >> toBackRank;
    Bitboard targets = 0;
    if ((rights & (WHITE_00 | BLACK_00)) && !(backRank & squareSet(F1, G1))) targets |= squareBit(G1);
    if ((rights & (WHITE_000 | BLACK_000)) && !(backRank & squareSet(B1, C1, D1))) targets |= squareBit(C1);
    return targets << toBackRank;
}

}  // namespace ostrelin
