// Sets and small numbers per square that the evaluation terms look up instead of looping over ranks and
// files: pawn spans, king surroundings, corners for the mop-up, and the weights of pawn squares.
#pragma once

#include "board/bitboard.h"

namespace ostrelin {

constexpr Bitboard centerFiles = 0x1818181818181818;
constexpr Bitboard whiteHalf = 0x00000000FFFFFFFF;
constexpr Bitboard blackHalf = 0xFFFFFFFF00000000;

// For a pawn of the colour on the square. Ahead means towards the colour's promotion rank.
extern ByColor<BySquare<Bitboard>> pawnFrontSpan;    // its file, strictly ahead
extern ByColor<BySquare<Bitboard>> pawnAttackSpan;   // the adjacent files, strictly ahead
extern ByColor<BySquare<Bitboard>> pawnSupportSpan;  // the adjacent files, on its rank or behind
extern ByColor<BySquare<Bitboard>> pawnStopZone;     // its own and the adjacent files, on its rank or ahead
// The rule of the square: a king outside this area cannot catch the pawn when the pawn's side moves.
extern ByColor<BySquare<Bitboard>> pawnRaceArea;

extern BySquare<Bitboard> rankNeighbours;  // left and right of the square
extern BySquare<Bitboard> adjacentFiles;
// Where a rook on the square is hemmed in by its own king: towards the c-file or the f-file.
extern BySquare<Bitboard> rookTrapSquares;
extern ByColor<Bitboard> rookTrapOrigins;
// The part of the centre where a gap in the own pawn chain becomes an outpost for the enemy.
extern ByColor<Bitboard> holeArea;

// [0], [1]: where an enemy pawn lets two knights of that colour play for the win; [2]: files a, b, g
// and h; [3] to [6]: pairs of files written as their first-rank squares.
extern std::array<Bitboard, 7> endgameFileMasks;

// How far a lone king stands from the corner that the stronger side wants it in: higher is nearer.
extern BySquare<int> kingToCorner;
extern BySquare<int> kingToDarkCorner;   // a1 and h8
extern BySquare<int> kingToLightCorner;  // a8 and h1

// How much a pawn on the square controls of the centre; the same for both colours.
extern BySquare<int> pawnSquareWeight;

// By the rank of the candidate pawn counted from its own side.
extern std::array<PackedValue, 8> candidatePawnBonus;

struct KingAttackInfo {
    // Where a pawn of the colour stands when it attacks a square next to the king.
    ByColor<Bitboard> pawnOrigins;
};

extern BySquare<KingAttackInfo> kingAttackTable;

// Rank r goes to rank 7 - r.
constexpr Bitboard mirrorBitboard(Bitboard set) {
    return __builtin_bswap64(set);
}

// Copies a table written from the eighth rank down into one indexed by square.
void copyFlippedTable(const BySquare<int>& source, BySquare<int>& destination);

void initializeKingAttackTable();

// Everything above; needs the geometry tables.
void initializeEvaluationMasks();

}  // namespace ostrelin
