/*
 * Builds basicValue and pieceSquareTable from pieceValues and the constants below. Neither table
 * follows a later change of pieceValues until its initializer runs again. The piece-square values
 * are worked out from white's side of the board, as an opening and an endgame half packed
 * together, and then mirrored for black.
 */
#include "board/piece_values.h"

#include "board/geometry.h"

namespace ostrelin {

PieceValues pieceValues;
ByPiece<int> basicValue;
ByPiece<BySquare<PackedValue>> pieceSquareTable;

namespace {

// Fixed, so changing the pawn values in pieceValues alters the piece-square table but not
// basicValue.
constexpr int basicPawnValue = 90;

// How much a piece likes each file, or each rank counted from its own side.
using Profile = std::array<int, 8>;
// clang-format off
constexpr Profile centre        = {-3, -1,  0,  1,  1,  0, -1, -3};
constexpr Profile knightCentre  = {-4, -2,  0,  1,  1,  0, -2, -4};
// Counts in the opening half only, where it draws knights forward.
constexpr Profile knightAdvance = {-2, -1,  0,  1,  2,  3,  2,  1};
constexpr Profile rookFile      = {-2, -1,  0,  1,  1,  0, -1, -2};
constexpr Profile queenFile     = {-2, -1,  0,  0,  0,  0, -1, -2};
constexpr Profile queenRank     = {-1,  0,  0,  0,  0,  0,  0, -1};
constexpr Profile kingFile      = { 3,  4,  2,  0,  0,  2,  4,  3};
// Used for the opening half only; in the endgame the king is drawn to the centre instead.
constexpr Profile kingRank      = { 1,  0, -2, -3, -4, -5, -6, -7};
// clang-format on

constexpr Bitboard longDiagonals = 0x8142241818244281;

// An addition to the opening half, with the squares given from white's side.
struct OpeningExtra {
    Piece kind;
    Bitboard squares;
    int value;
};

// clang-format off
constexpr OpeningExtra openingExtras[] = {
    {PAWN,   squareSet(D3, E3, D5, E5),   10},
    {PAWN,   squareSet(D4, E4),           20},
    {KNIGHT, squareSet(A8, H8),         -100},  // it seldom gets out again
    {BISHOP, getRankMask(RANK_1),        -10},
    {BISHOP, longDiagonals,                4},
    {QUEEN,  getRankMask(RANK_1),         -5},
};
// clang-format on

PackedValue getMaterialValue(Piece kind) {
    // The king falls to the default and gets no material value, so its table entries hold
    // placement alone.
    switch (kind) {
        case PAWN: return pack(pieceValues.valuePawnOpening, pieceValues.valuePawnEndgame);
        case KNIGHT: return pack(pieceValues.valueKnightOpening, pieceValues.valueKnightEndgame);
        case BISHOP: return pack(pieceValues.valueBishopOpening, pieceValues.valueBishopEndgame);
        case ROOK: return pack(pieceValues.valueRookOpening, pieceValues.valueRookEndgame);
        case QUEEN: return pack(pieceValues.valueQueenOpening, pieceValues.valueQueenEndgame);
        default: return 0;
    }
}

// The default case is the king: on g1 it gets 10 * (4 + 1) = 50 for the opening and 12 * (-1 - 3)
// = -48 for the endgame. A knight on e5 gets 5 * (2 + 2) = 20 and 5 * 2 = 10.
PackedValue getPlacementValue(Piece kind, int file, int rank) {
    const int centrality = centre[file] + centre[rank];
    const int knightCentrality = knightCentre[file] + knightCentre[rank];
    switch (kind) {
        case PAWN: return pack(5 * centre[file], 0);
        case KNIGHT: return pack(5 * (knightCentrality + knightAdvance[rank]), 5 * knightCentrality);
        case BISHOP: return pack(2 * centrality, 3 * centrality);
        case ROOK: return pack(3 * rookFile[file], 0);
        case QUEEN: return pack(queenFile[file] + queenRank[rank], 4 * centrality);
        default: return pack(10 * (kingFile[file] + kingRank[rank]), 12 * centrality);
    }
}

}  // namespace

void initializeBasicValues() {
    for (Color color : {WHITE, BLACK}) {
        basicValue[getPiece(KING, color)] = VALUE_MATE;
        basicValue[getPiece(PAWN, color)] = basicPawnValue;
        for (Piece kind : {KNIGHT, BISHOP, ROOK, QUEEN}) {
            const PackedValue value = getMaterialValue(kind);
            // The larger half counts: by default 350 for a knight, from its opening value, and 520
            // for a rook, from its endgame value.
            basicValue[getPiece(kind, color)] = std::max(getOpeningValue(value), getEndgameValue(value));
        }
    }
}

void initializePieceSquareTables() {
    for (Piece kind : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING}) {
        for (Square square : lowestFirst(allSquares)) {
            PackedValue value =
                getMaterialValue(kind) + getPlacementValue(kind, getFile(square), getRank(square));
            // Entries that share a square add up: a bishop on a1 gets -10 for the rank and 4 for
            // the diagonal.
            for (const OpeningExtra& extra : openingExtras)
                if (extra.kind == kind && testSquare(extra.squares, square)) value += pack(extra.value, 0);
            // Both colours store the same value, white's g1 on black's g8; the sign is applied
            // only when a piece enters the balance.
            for (Color color : {WHITE, BLACK})
                pieceSquareTable[getPiece(kind, color)][getFlippedSquare(square, color)] = value;
        }
    }
}

}  // namespace ostrelin
