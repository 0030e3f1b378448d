/*
 * Fills the lookup tables that other evaluation code reads by square and colour.
 * initializeEvaluationMasks drives the work: one pass over the board builds the rook and pawn
 * sets, then come the mop-up and king tables, and last the masks for single endgames. The pawn
 * spans are or-ed bit by bit into globals that start as zero. The knight zone is put together from
 * pawnFrontSpan, so the pass over the board has to come before it.
 */
#include "evaluation/masks.h"

#include "board/geometry.h"

namespace ostrelin {

ByColor<BySquare<Bitboard>> pawnFrontSpan;
ByColor<BySquare<Bitboard>> pawnAttackSpan;
ByColor<BySquare<Bitboard>> pawnSupportSpan;
ByColor<BySquare<Bitboard>> pawnStopZone;
ByColor<BySquare<Bitboard>> pawnRaceArea;
BySquare<Bitboard> rankNeighbours;
BySquare<Bitboard> adjacentFiles;
BySquare<Bitboard> rookTrapSquares;
ByColor<Bitboard> rookTrapOrigins;
ByColor<Bitboard> holeArea;
std::array<Bitboard, 7> endgameFileMasks;
BySquare<int> kingToCorner;
BySquare<int> kingToDarkCorner;
BySquare<int> kingToLightCorner;
BySquare<int> pawnSquareWeight;
std::array<PackedValue, 8> candidatePawnBonus;
BySquare<KingAttackInfo> kingAttackTable;

namespace {

// clang-format off
constexpr BySquare<int> pawnSquareWeightFromRank8 = {
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

constexpr std::array<PackedValue, 8> candidatePawnBonusByRank = {
    pack(5, 10),  pack(5, 10),  pack(5, 10),   pack(10, 20),
    pack(20, 40), pack(35, 70), pack(55, 110), pack(5, 10),
};

// Squares ahead of these stay out of reach of a lone king in time for two knights to mate.
constexpr Bitboard knightsWinBases = squareSet(A3, B5, C3, D3, E3, F3, G5, H3);

// Chebyshev distance to the nearest of the four centre squares.
int getCentreDistance(Square square) {
    return std::min({distance(square, D4), distance(square, E4), distance(square, D5), distance(square, E5)});
}

// The rank of `square` seen from the colour whose pawn stands on `pawn`: negative behind, positive ahead.
int getRanksAhead(Color color, Square pawn, Square square) {
    const int ahead = getRank(square) - getRank(pawn);
    return color == WHITE ? ahead : -ahead;
}

void initializePawnSpans(Square pawn) {
    for (Color color : {WHITE, BLACK}) {
        const int rank = getRelativeRank(pawn, color);
        // Single steps left to the last rank. A white pawn on e5 has relative rank 4 and reach 3,
        // so its race area covers files b to h on ranks 5 to 8; a king on a8 is 4 steps away and
        // falls outside.
        const int raceReach = RANK_8 - rank;
        for (Square square : lowestFirst(allSquares)) {
            const int ahead = getRanksAhead(color, pawn, square);
            const int files = fileDistance(pawn, square);
            const Bitboard bit = squareBit(square);
            if (ahead >= 0 && distance(pawn, square) <= raceReach) pawnRaceArea[color][pawn] |= bit;
            if (files == 0 && ahead > 0) pawnFrontSpan[color][pawn] |= bit;
            if (files == 1 && ahead > 0) pawnAttackSpan[color][pawn] |= bit;
            if (files == 1 && ahead <= 0) pawnSupportSpan[color][pawn] |= bit;
            // Unlike the front and attack spans, this zone includes the pawn's own rank, because a
            // king level with the pawn still counts as stopping it in kingStopsPawn.
            if (files <= 1 && ahead >= 0) pawnStopZone[color][pawn] |= bit;
        }
    }
}

// A rook on a1 gives b1 and c1, one on h1 gives f1 and g1. From the c-file to the f-file the set
// is empty.
Bitboard getRookTrapSquares(Square rook) {
    const int file = getFile(rook);
    if (file < FILE_C) return getRankMask(getRank(rook)) & fileRange(file + 1, FILE_C);
    if (file > FILE_F) return getRankMask(getRank(rook)) & fileRange(FILE_F, file - 1);
    return 0;
}

void initializeMopUpTables() {
    for (Square square : lowestFirst(allSquares)) {
        const int centre = getCentreDistance(square);
        // The distance to the nearer of the two corners is at most 7, so the offset 21 = 3 * 7
        // keeps every entry at zero or above: a1 gives 3 - 0 + 21 = 24, e4 gives 0 - 21 + 21 = 0.
        kingToDarkCorner[square] =
            centre - 3 * std::min(taxiDistance(square, A1), taxiDistance(square, H8)) + 21;
        kingToLightCorner[square] =
            centre - 3 * std::min(taxiDistance(square, A8), taxiDistance(square, H1)) + 21;
        // With four corners the nearest is at most 6 steps away, which the offset 6 balances: a1
        // gives 9 and d4 gives 0.
        kingToCorner[square] = centre -
                               std::min({taxiDistance(square, A1), taxiDistance(square, H1),
                                         taxiDistance(square, A8), taxiDistance(square, H8)}) +
                               6;
    }
}

}  // namespace

// The two tables must be different objects, or entries already overwritten would be read back as
// source.
void copyFlippedTable(const BySquare<int>& source, BySquare<int>& destination) {
    for (Square square : lowestFirst(allSquares))
        destination[square] = source[getFlippedSquare(square, BLACK)];
}

void initializeKingAttackTable() {
    for (Square king : lowestFirst(allSquares)) {
        for (Color color : {WHITE, BLACK}) {
            // The colour is that of the pawn, not of the king. A square belongs to the set as soon
            // as one capture from it hits one of the king's move squares.
            kingAttackTable[king].pawnOrigins[color] = getSquaresWhere(
                [&](Square pawn) { return (getPawnCaptures(color, pawn) & getKingMoves(king)) != 0; });
        }
    }
}

void initializeEvaluationMasks() {
    rookTrapOrigins[WHITE] = squareSet(A1, B1, C1, F1, G1, H1, A2, B2, G2, H2);
    rookTrapOrigins[BLACK] = mirrorBitboard(rookTrapOrigins[WHITE]);

    for (Square square : lowestFirst(allSquares)) {
        rankNeighbours[square] = shiftToNeighbourFiles(squareBit(square));
        adjacentFiles[square] = shiftToNeighbourFiles(getFileMask(getFile(square)));
        rookTrapSquares[square] = getRookTrapSquares(square);
        initializePawnSpans(square);
    }

    initializeMopUpTables();
    initializeKingAttackTable();

    holeArea[WHITE] = fileRange(FILE_C, FILE_F) & (getRankMask(RANK_3) | getRankMask(RANK_4));
    holeArea[BLACK] = mirrorBitboard(holeArea[WHITE]);

    Bitboard knightsWinZone = 0;
    // The bases themselves are left out, since a front span starts one square ahead: a3 adds a4 to
    // a8.
    for (Square base : lowestFirst(knightsWinBases)) knightsWinZone |= pawnFrontSpan[WHITE][base];
    endgameFileMasks = {knightsWinZone,
                        mirrorBitboard(knightsWinZone),
                        fileRange(FILE_A, FILE_B) | fileRange(FILE_G, FILE_H),
                        squareSet(A1, C1),
                        squareSet(F1, H1),
                        squareSet(A1, B1),
                        squareSet(G1, H1)};

    copyFlippedTable(pawnSquareWeightFromRank8, pawnSquareWeight);
    candidatePawnBonus = candidatePawnBonusByRank;
}

}  // namespace ostrelin
