#include "evaluation/king_safety.h"

#include <algorithm>

#include "board/geometry.h"
#include "board/zobrist.h"
#include "evaluation/masks.h"

namespace ostrelin {

namespace {

// ---- Weights ----

// Rows of the shelter tables: the file beside the king towards the edge, the king's file, and the
// file beside it towards the centre.
enum ShelterFile { EDGE_SIDE, KING_FILE, CENTRE_SIDE };

// By the rank of the nearest pawn counted from the king's side; index 0 when there is none.
// clang-format off
constexpr std::array<std::array<int, 8>, 3> shelterPawnPenalty = {{
    //none 2nd 3rd 4th 5th 6th 7th 8th
    {30,   0,  5, 15, 20, 25, 25, 25},  // edge side
    {55,   0, 15, 40, 50, 55, 55, 55},  // king file
    {30,   0, 10, 20, 25, 30, 30, 30},  // centre side
}};

constexpr std::array<std::array<int, 8>, 3> stormPawnPenalty = {{
    //none 2nd 3rd 4th 5th 6th 7th 8th
    { 5,   0, 35, 15,  5,  0,  0,  0},  // edge side
    {10,   0, 50, 20, 10,  0,  0,  0},  // king file
    {10,   0, 50, 20, 10,  0,  0,  0},  // centre side
}};

// The own pawn on the diagonal from the king towards the centre, by the king file's distance from
// the nearer edge.
constexpr std::array<std::array<int, 8>, 4> shelterDiagonalPenalty = {{
    //none 2nd 3rd 4th 5th 6th 7th 8th
    {10,   0,  2,  4,  6,  8, 10, 10},  // file a or h
    { 8,   0,  2,  4,  6,  7,  8,  8},  // file b or g
    { 6,   0,  2,  3,  4,  5,  6,  6},  // file c or f
    { 4,   0,  1,  2,  3,  4,  4,  4},  // file d or e
}};

// Out of 256, by the number of attacking pieces and storming pawns.
constexpr std::array<int, 17> kingSafetyCurve = {
    0, 32, 144, 200, 228, 242, 249, 253, 254, 255, 256, 256, 256, 256, 256, 256, 256,
};
// clang-format on

constexpr int undefendedSquareWeight = 5;            // per square next to the king that the enemy controls
constexpr ByColor<int> queenContactWeight = {2, 4};  // by whether the attacker is to move
constexpr int queenDistanceWeight = 8;
constexpr int noQueenDistance = 15;
constexpr int emptyShelterValue = 10;  // so that a computed shelter is never 0

// The king's rank and every rank ahead of it.
template <Color us>
constexpr Bitboard forwardArea(int rank) {
    if constexpr (us == WHITE)
        return allSquares << 8 * rank;
    else
        return rank == RANK_8 ? allSquares : (Bitboard{1} << 8 * (rank + 1)) - 1;
}

// The rank, counted from the king's side, of the pawn of the set nearest to the king's own rank; 0
// when the set is empty.
template <Color us>
int getNearestPawnRank(Bitboard pawns) {
    if (pawns == 0) return 0;
    return getRelativeRank(us == WHITE ? getLowestSquare(pawns) : getHighestSquare(pawns), us);
}

template <Color us>
int getFilePenalty(const Position& position, Square king, int file, ShelterFile row) {
    const Bitboard inFront = getFileMask(file) & forwardArea<us>(getRank(king));
    const int own = getNearestPawnRank<us>(getPieces(position, PAWN, us) & inFront);
    const int enemy = getNearestPawnRank<us>(getPieces(position, PAWN, opponent(us)) & inFront);
    int storm = stormPawnPenalty[row][enemy];
    if (enemy == own + 1) storm /= 2;  // the enemy pawn is stuck in front of the own one
    return shelterPawnPenalty[row][own] + storm;
}

// The own pawn on the diagonal that leaves the king forwards and towards the centre.
template <Color us>
int getDiagonalPenalty(const Position& position, Square king) {
    const int file = getFile(king);
    const Bitboard towardsCentre = file <= FILE_D ? fileRange(file + 1, FILE_H) : fileRange(FILE_A, file - 1);
    const Bitboard ahead = forwardArea<us>(getRank(king)) & ~getRankMask(getRank(king));
    const Bitboard diagonal = pieceMoves[BISHOP][king] & towardsCentre & ahead;
    const int rank = getNearestPawnRank<us>(getPieces(position, PAWN, us) & diagonal);
    return shelterDiagonalPenalty[std::min(file, FILE_H - file)][rank];
}

template <Color us>
int getKingShelter(const Position& position, Square king) {
    const int file = getFile(king);
    int penalty =
        getFilePenalty<us>(position, king, file, KING_FILE) + getDiagonalPenalty<us>(position, king);
    if (file > FILE_A)
        penalty += getFilePenalty<us>(position, king, file - 1, file >= FILE_E ? CENTRE_SIDE : EDGE_SIDE);
    if (file < FILE_H)
        penalty += getFilePenalty<us>(position, king, file + 1, file <= FILE_D ? CENTRE_SIDE : EDGE_SIDE);
    return penalty == 0 ? emptyShelterValue : penalty;
}

// The shelter where the king stands, averaged with the best shelter that castling can still reach.
template <Color us>
int getCachedShelter(const Position& position, KingSafetyHashtable& table) {
    const std::uint64_t key = getKingSafetyHashKey(position, us);
    KingSafetyHashInfo& entry = table.entries[key & (KingSafetyHashtable::size - 1)];
    if (entry.key == key && key != 0) return entry.shelter;

    constexpr CastlingRights shortCastling = us == WHITE ? WHITE_00 : BLACK_00;
    constexpr CastlingRights longCastling = us == WHITE ? WHITE_000 : BLACK_000;
    const int here = getKingShelter<us>(position, position.kingSquare[us]);
    int best = here;
    if (position.castlingRights & shortCastling)
        best = std::min(best, getKingShelter<us>(position, getFlippedSquare(G1, us)));
    if (position.castlingRights & longCastling)
        best = std::min(best, getKingShelter<us>(position, getFlippedSquare(B1, us)));

    entry = {key, (here + best) / 2};
    return entry.shelter;
}

template <Color us>
int getKingSafety(const Position& position, EvalInfo& evalInfo) {
    constexpr Color them = opponent(us);
    const Square king = position.kingSquare[us];
    const Bitboard ring = evalInfo.kingRing[us];

    // Pawns that attack, or can soon attack, the squares next to the king; the one right in front of
    // it shelters rather than storms.
    Bitboard stormers = getPieces(position, PAWN, them) & kingAttackTable[king].pawnOrigins[them];
    if (getRelativeRank(king, us) != RANK_8) stormers &= ~squareBit(getSquareAhead(king, us));
    const int attackers = (evalInfo.kingAttack[them] + 0x8000) >> 16;
    const int weight = static_cast<std::int16_t>(evalInfo.kingAttack[them]);
    const int index = std::min(getNumberOfSetSquares(stormers) + attackers, 16);

    int queenDistance = noQueenDistance;
    for (Square queen : lowestFirst(getPieces(position, QUEEN, us)))
        queenDistance = std::min(queenDistance, taxiDistance(king, queen));

    const Bitboard enemyKingMoves = evalInfo.kingRing[them];
    const Bitboard controlled = evalInfo.attacks[them] | evalInfo.queenAttacks[them] | enemyKingMoves;
    const Bitboard defended = evalInfo.attacks[us] | evalInfo.queenAttacks[us];
    const Bitboard undefended = ring & controlled & ~defended;
    // Squares where the queen can give a supported contact check.
    const Bitboard queenContacts =
        undefended & evalInfo.queenAttacks[them] & (evalInfo.attacks[them] | enemyKingMoves);

    const int pressure =
        undefendedSquareWeight * (getNumberOfSetSquares(undefended) + evalInfo.kingZoneAttackCount[them]) +
        getNumberOfSetSquares(queenContacts) * queenContactWeight[position.activeColor == them];
    const int danger = pressure > 0 ? (pressure + weight) * kingSafetyCurve[index] / 256 : 0;
    const int queenTerm =
        queenDistance * kingSafetyCurve[std::min(index + 1, 16)] * queenDistanceWeight / 256;
    return danger + queenTerm + getCachedShelter<us>(position, *evalInfo.kingSafetyHashtable);
}

template <Color us>
bool kingIsTrappedOnBackRank(const Position& position, const EvalInfo& evalInfo) {
    constexpr Color them = opponent(us);
    const Square king = position.kingSquare[us];
    if (getRelativeRank(king, us) != RANK_1) return false;
    const Bitboard ownPawns = getPieces(position, PAWN, us);
    // Own pawns that cannot step forward, because something stands in front of them.
    const Bitboard stuckPawns = ownPawns & shiftBackward<us>(ownPawns | position.piecesOfColor[them]);
    const Bitboard escapes = getKingMoves(king) & getRelativeRankMask(RANK_2, us);
    return (escapes & ~(stuckPawns | evalInfo.attacks[them])) == 0;
}

}  // namespace

void clearKingSafetyHashtable(KingSafetyHashtable& table) {
    for (KingSafetyHashInfo& entry : table.entries) entry.key = 0;
}

bool kingSafetyIsRelevant(const Position& position, Color color) {
    const Color them = opponent(color);
    return hasQueen(position, them) && countNonPawns(position, them) >= 3;
}

int evaluateKingSafety(const Position& position, EvalInfo& evalInfo, Color color) {
    return color == WHITE ? getKingSafety<WHITE>(position, evalInfo)
                          : getKingSafety<BLACK>(position, evalInfo);
}

int evaluateKingShelter(const Position& position, Square square, Color color) {
    return color == WHITE ? getKingShelter<WHITE>(position, square) : getKingShelter<BLACK>(position, square);
}

std::uint64_t getKingSafetyHashKey(const Position& position, Color color) {
    // Rows 0 to 2 of the key table belong to no piece. White's castling rights pick one of the entries
    // 16 to 19 of row 2, black's one of 32, 36, 40 and 44.
    constexpr ByColor<int> castlingMask = {19, 44};
    const int castling = (position.castlingRights | 48) & castlingMask[color];
    return position.pawnHashValue ^ zobristKeys[color][position.kingSquare[color]] ^ zobristKeys[2][castling];
}

bool whiteKingIsTrappedOnBackRank(const Position& position, const EvalInfo& evalInfo) {
    return kingIsTrappedOnBackRank<WHITE>(position, evalInfo);
}

bool blackKingIsTrappedOnBackRank(const Position& position, const EvalInfo& evalInfo) {
    return kingIsTrappedOnBackRank<BLACK>(position, evalInfo);
}

}  // namespace ostrelin
