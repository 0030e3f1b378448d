/*
 * Scores passed pawns one at a time and adds the result to info.value, with the sign of the pawn's
 * side. Each pawn gets a base by rank, to which king distances, the state of its path and support
 * by other pawns are added. Against a bare king a pawn that cannot be caught gets a large bonus in
 * place of the king and path terms. The attack sets, pawn attacks and passed pawn sets in info
 * must be filled beforehand.
 */
#include "evaluation/passed_pawns.h"

#include <algorithm>

#include "board/attacks.h"
#include "evaluation/masks.h"

namespace ostrelin {

namespace {

// In 256ths, by relative rank. The bonus of 800 becomes 481 on the sixth rank and 241 on the
// fifth.
constexpr std::array<int, 8> rankWeight = {0, 0, 0, 26, 77, 154, 256, 0};

constexpr int unstoppablePawnBonus = 800;  // at the seventh rank, less before

// The base grows with the square of the ranks beyond the second.
constexpr int baseWeight = 10;

// Per unit of m, the weight that grows with the pawn's advance.
constexpr int openingWeight = 20;
constexpr int attackerKingDistance = 4;
constexpr int defenderKingDistance = 6;
constexpr int freeAndCoveredPath = 20;
constexpr int freePath = 16;
constexpr int coveredPath = 12;
constexpr int contestedPath = 8;
constexpr int noOwnManAhead = 1;

// Per rank beyond the second.
constexpr int pawnBeside = 20;
constexpr int pawnBehind = 12;

// Zero on the second and third ranks, then 2, 6, 12 and 20 from the fourth to the seventh.
int getAdvanceFactor(int rank) {
    return std::max((rank - 1) * (rank - 2), 0);
}

template <Color us>
bool isUnstoppable(const Position& position, const EvalInfo& info, Square pawn) {
    constexpr Color them = opponent(us);
    const Square ownKing = position.kingSquare[us];
    const Bitboard path = pawnFrontSpan[us][pawn];
    // When the other side is to move, its king gains a step. The pawn is therefore treated as one
    // square further back, which widens the race area by one.
    const Square raceSquare = position.activeColor == us ? pawn : getSquareAhead(pawn, them);
    if (!testSquare(pawnRaceArea[us][raceSquare], position.kingSquare[them]) &&
        (position.piecesOfColor[us] & path) == 0)
        return true;

    const Square promotion = getSquare(getFile(pawn), us == WHITE ? RANK_8 : RANK_1);
    const bool rookPawn = getFile(pawn) == FILE_A || getFile(pawn) == FILE_H;
    // The own king guards both the pawn and the promotion square. On an edge file it must not
    // stand on the pawn's file, where it would block it.
    if (distance(ownKing, pawn) == 1 && distance(ownKing, promotion) <= 1 &&
        !(rookPawn && getFile(ownKing) == getFile(pawn)))
        return true;

    // A race against another passed pawn is not judged here, so the king's support counts only if
    // the enemy has none.
    return !info.hasPassedPawns[them] && kingSupportsPawn(position, pawn, us);
}

// Free squares ahead are worth most when no enemy man can stop the pawn on them.
template <Color us>
int getPathBonus(const Position& position, const EvalInfo& info, Square pawn, int m) {
    constexpr Color them = opponent(us);
    const Bitboard path = pawnFrontSpan[us][pawn];
    const Bitboard own = info.attacks[us] | getKingMoves(position.kingSquare[us]);
    const Bitboard enemy = info.attacks[them] | getKingMoves(position.kingSquare[them]);
    Bitboard unsafe = (enemy | position.piecesOfColor[them]) & path;
    // A rook or queen behind the pawn attacks every square that the pawn will cross.
    const Bitboard rearAttackers = getOrthogonalSliders(position, them) & pawnFrontSpan[them][pawn] &
                                   getRookMoves(pawn, position.allPieces);
    if (testSquare(info.attacks[them], pawn) && rearAttackers != 0) unsafe = path;

    int bonus = 0;
    if (unsafe == 0)
        bonus = (path & ~own) == 0 ? freeAndCoveredPath * m : freePath * m;
    else
        bonus = (unsafe & ~own) == 0 ? coveredPath * m : contestedPath * m;
    // A free and covered path on the fifth rank, with m = 6, brings 120 + 6 = 126.
    if ((position.piecesOfColor[us] & path) == 0) bonus += noOwnManAhead * m;
    return bonus;
}

}  // namespace

int interpolateByRank(int a, int b, int rank) {
    return a + ((b - a) * rankWeight[rank] + 128) / 256;
}

bool kingSupportsPawn(const Position& position, Square pawn, Color color) {
    const Square king = position.kingSquare[color];
    const int kingRank = getRelativeRank(king, color), pawnRank = getRelativeRank(pawn, color);
    const int files = fileDistance(king, pawn), steps = distance(king, pawn);
    const bool rookPawn = getFile(pawn) == FILE_A || getFile(pawn) == FILE_H;
    // The king must be ahead of the pawn on the sixth or seventh rank. For a rook pawn it must
    // stand on the neighbouring file, on the seventh or eighth, so that it does not block the way.
    if (!rookPawn &&
        !((kingRank == RANK_6 || kingRank == RANK_7) && kingRank > pawnRank && files <= 1 && steps <= 2))
        return false;
    if (rookPawn && !((kingRank == RANK_7 || kingRank == RANK_8) && files == 1 && steps <= 2)) return false;
    // If the enemy moves first, his king may take a pawn next to it unless the own king touches
    // that pawn.
    return position.activeColor == color || steps == 1 ||
           distance(position.kingSquare[opponent(color)], pawn) > 1;
}

template <Color us>
void evaluatePassedPawn(const Position& position, EvalInfo& info, Square pawn) {
    constexpr Color them = opponent(us);
    const int rank = getRelativeRank(pawn, us);
    const int m = getAdvanceFactor(rank);
    const int opening = 3 * openingWeight * m * 32 / 256;
    int h = baseWeight * (rank - 1) * (rank - 1) + baseWeight;

    const bool againstBareKing = countNonPawns(position, them) == 1;
    const bool unstoppable = againstBareKing && isUnstoppable<us>(position, info, pawn);
    if (unstoppable) info.value += signedFor(us, pack(0, interpolateByRank(0, unstoppablePawnBonus, rank)));

    if (m > 0 && !unstoppable) {
        const Square ahead = getSquareAhead(pawn, us);
        // Both distances are measured to the square ahead. On the fifth rank, with the enemy king
        // 4 away and the own king 2, this adds 6 * 6 * 4 - 4 * 6 * 2 = 96 to a base of 100.
        h += defenderKingDistance * m * distance(position.kingSquare[them], ahead) -
             attackerKingDistance * m * distance(position.kingSquare[us], ahead);
        if (position.piece[ahead] == NO_PIECE) h += getPathBonus<us>(position, info, pawn, m);
    }

    if (getPieces(position, PAWN, us) & rankNeighbours[pawn])
        h += pawnBeside * (rank - 1);
    else if (testSquare(info.pawnAttacks[us], pawn))
        h += pawnBehind * (rank - 1);

    // A knight is poor against a rook pawn; rooks and queens stop it from behind.
    if (getFile(pawn) == FILE_A || getFile(pawn) == FILE_H) {
        // Two non-pawns are the king and the knight, so the knight is the only piece left.
        if (countNonPawns(position, them) == 2 && getPieceCount(position, getPiece(KNIGHT, them)) == 1)
            h += h / 4;
        else if (hasOrthogonalSliders(position, them))
            h -= h / 4;
    }

    const int endgame = h * 128 / 256;
    info.value += signedFor(us, pack(opening, endgame));
    // Keeps the largest single term of any pawn seen so far, not the sum, and files it under the
    // opponent.
    info.positionalMargin[them] = std::max({info.positionalMargin[them], opening, endgame});
}

// The template's body is in this source, so both colours are instantiated here for callers
// elsewhere.
template void evaluatePassedPawn<WHITE>(const Position&, EvalInfo&, Square);
template void evaluatePassedPawn<BLACK>(const Position&, EvalInfo&, Square);

void evaluatePassedPawns(const Position& position, EvalInfo& info) {
    for (Square pawn : highestFirst(info.passedPawns[WHITE])) evaluatePassedPawn<WHITE>(position, info, pawn);
    for (Square pawn : highestFirst(info.passedPawns[BLACK])) evaluatePassedPawn<BLACK>(position, info, pawn);
}

}  // namespace ostrelin
