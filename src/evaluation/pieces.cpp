#include "evaluation/pieces.h"

#include <algorithm>
#include <array>
#include <span>

#include "board/attacks.h"
#include "evaluation/masks.h"

namespace ostrelin {

namespace {

// ---- Weights ----

constexpr PackedValue rookMobility = pack(2, 4);
constexpr PackedValue bishopMobility = pack(5, 7);
constexpr PackedValue knightMobility = pack(6, 8);
constexpr PackedValue queenMobility = pack(1, 2);

constexpr PackedValue minorOrRookAttacksHole = pack(2, 2);
constexpr PackedValue queenAttacksHole = pack(2, 1);
constexpr PackedValue standsOnHole = pack(2, 2);

constexpr PackedValue rookDefendsKing = pack(3, 1);
constexpr PackedValue bishopDefendsKing = pack(2, 1);
constexpr PackedValue knightDefendsKing = pack(4, 2);
constexpr PackedValue queenDefendsKing = pack(5, 2);

// What a piece adds to the attack weight on the enemy king when it reaches a square next to the king;
// every piece that reaches only the rest of the king zone adds `kingZoneWeight`.
constexpr int knightAttackWeight = 10;
constexpr int bishopAttackWeight = 10;
constexpr int rookAttackWeight = 25;
constexpr int queenAttackWeight = 65;
constexpr int kingZoneWeight = 10;
constexpr std::int32_t oneKingAttacker = 65536;

// Outposts: a square on the 4th to 6th rank that no enemy pawn can ever attack.
constexpr PackedValue outpostWithTarget = pack(4, 6);  // rooks and bishops defended by a pawn
constexpr PackedValue outpostWithoutTarget = pack(1, 2);
constexpr PackedValue knightOutpost = pack(2, 3);
constexpr PackedValue knightOutpostDefended = pack(2, 3);
constexpr PackedValue knightOutpostTargetOn5th = pack(7, 7);
constexpr PackedValue knightOutpostTarget = pack(5, 5);
constexpr PackedValue knightOutpostTargetCentre = pack(3, 3);

constexpr PackedValue rookOnOpenFile = pack(20, 20);
constexpr PackedValue rookOnHalfOpenFile = pack(10, 10);
constexpr PackedValue rookFacesGuardedPawn = pack(8, 0);
constexpr PackedValue rookFacesGuardedPiece = pack(10, 0);
constexpr PackedValue rookFacesGuardedPieceInReach = pack(15, 5);  // own pawns can drive the guard away
constexpr int heavyPieceOnKingFile = 20;
constexpr int heavyPieceNextToKingFile = 10;
constexpr PackedValue rookTrappedByKing = pack(-48, -48);
constexpr PackedValue rookTrapped = pack(-12, -12);
constexpr PackedValue rookOnSeventhCuttingKing = pack(20, 50);
constexpr PackedValue rookOnSeventh = pack(10, 30);
constexpr PackedValue rookInFrontOfPassedPawn = pack(0, -90);

constexpr std::array<PackedValue, 3> blockedDiagonalPenalty = {0, pack(-3, -3), pack(-8, -8)};
constexpr PackedValue bishopTargetBehind = pack(0, 2);

constexpr PackedValue knightWithoutRivalMinor = pack(2, 2);
// Endgame units: rook pawns are the hardest for a knight to stop.
constexpr std::array<int, 8> knightPawnFileWeight = {12, 8, 5, 3, 3, 5, 8, 12};

constexpr PackedValue queenOnSeventhCuttingKing = pack(15, 40);
constexpr PackedValue queenOnSeventh = pack(5, 25);

constexpr PackedValue bishopTrappedDeep = pack(-125, -125);
constexpr PackedValue bishopTrappedHigh = pack(-62, -62);
constexpr PackedValue bishopBlockedAtHome = pack(-50, -50);

// ---- Tables by piece code ----

using PieceTable = ByPiece<ByPiece<PackedValue>>;

// A black row is the white row with each pair of colour columns swapped, so that a black piece reads
// the value of the mirrored situation.
constexpr PieceTable withBlackRows(PieceTable table) {
    for (int black = 1; black < 16; black += 2)
        for (int white = 0; white < 16; white += 2) {
            table[black][white] = table[black - 1][white + 1];
            table[black][white + 1] = table[black - 1][white];
        }
    return table;
}

// By attacker and victim. The pawn row is what a piece loses when an enemy pawn attacks it.
constexpr PieceTable threatBonus = withBlackRows([] {
    PieceTable t{};
    //     attacker        victim
    t[WHITE_ROOK][BLACK_KNIGHT] = pack(4, 5);
    t[WHITE_ROOK][BLACK_BISHOP] = pack(4, 5);
    t[WHITE_ROOK][BLACK_PAWN] = pack(2, 3);
    t[WHITE_ROOK][BLACK_QUEEN] = pack(8, 10);
    t[WHITE_KNIGHT][BLACK_ROOK] = pack(8, 10);
    t[WHITE_KNIGHT][BLACK_BISHOP] = pack(4, 5);
    t[WHITE_KNIGHT][BLACK_PAWN] = pack(3, 4);
    t[WHITE_KNIGHT][BLACK_QUEEN] = pack(8, 10);
    t[WHITE_BISHOP][BLACK_ROOK] = pack(8, 10);
    t[WHITE_BISHOP][BLACK_KNIGHT] = pack(5, 5);
    t[WHITE_BISHOP][BLACK_PAWN] = pack(3, 4);
    t[WHITE_BISHOP][BLACK_QUEEN] = pack(8, 10);
    t[WHITE_QUEEN][BLACK_ROOK] = pack(2, 2);
    t[WHITE_QUEEN][BLACK_KNIGHT] = pack(2, 2);
    t[WHITE_QUEEN][BLACK_BISHOP] = pack(2, 2);
    t[WHITE_QUEEN][BLACK_PAWN] = pack(1, 1);
    t[WHITE_PAWN][BLACK_ROOK] = pack(-8, -10);
    t[WHITE_PAWN][BLACK_KNIGHT] = pack(-5, -7);
    t[WHITE_PAWN][BLACK_BISHOP] = pack(-5, -7);
    t[WHITE_PAWN][BLACK_QUEEN] = pack(-8, -10);
    return t;
}());

// By slider and the one man that stands between it and the enemy king: a pin or a discovered attack.
constexpr PieceTable kingLineBonus = withBlackRows([] {
    PieceTable t{};
    for (Piece blocker : {WHITE_KING, WHITE_KNIGHT, WHITE_BISHOP}) t[WHITE_ROOK][blocker] = pack(3, 5);
    for (Piece blocker : {BLACK_KNIGHT, BLACK_BISHOP, BLACK_PAWN}) t[WHITE_ROOK][blocker] = pack(2, 5);
    t[WHITE_ROOK][BLACK_QUEEN] = pack(10, 20);
    for (Piece blocker : {WHITE_KING, WHITE_ROOK, WHITE_KNIGHT, WHITE_PAWN})
        t[WHITE_BISHOP][blocker] = pack(3, 5);
    t[WHITE_BISHOP][BLACK_ROOK] = pack(15, 25);
    for (Piece blocker : {BLACK_KNIGHT, BLACK_PAWN}) t[WHITE_BISHOP][blocker] = pack(2, 5);
    t[WHITE_BISHOP][BLACK_QUEEN] = pack(10, 20);
    for (Piece blocker : {WHITE_KING, WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP})
        t[WHITE_QUEEN][blocker] = pack(2, 4);
    for (Piece blocker : {BLACK_ROOK, BLACK_KNIGHT, BLACK_BISHOP}) t[WHITE_QUEEN][blocker] = pack(2, 5);
    return t;
}());

// ---- Geometry from the piece's side ----

// By colour and rank: the ranks beyond it, towards the enemy.
constexpr ByColor<std::array<Bitboard, 8>> ranksAheadTable = [] {
    ByColor<std::array<Bitboard, 8>> table{};
    for (int rank = RANK_1; rank <= RANK_8; ++rank) {
        table[WHITE][rank] = rank == RANK_8 ? 0 : allSquares << 8 * (rank + 1);
        table[BLACK][rank] = (Bitboard{1} << 8 * rank) - 1;
    }
    return table;
}();

template <Color us>
constexpr Bitboard ranksAhead(int rank) {
    return ranksAheadTable[us][rank];
}

template <Color us>
constexpr Bitboard ranksBehind(int rank) {
    return ranksAhead<opponent(us)>(rank);
}

// Where a bishop can be shut in, seen from white, and the pawn that shuts it in. Each kind of trap counts
// once, however many of its squares hold a bishop.
struct BishopTrap {
    Square bishop;
    Square pawn;
};

// Behind an enemy pawn, deep in the enemy camp or a rank higher: taking the pawn in front of it cost the
// bishop its way out.
constexpr std::array<BishopTrap, 4> deepBishopTraps = {{{A7, B6}, {B8, C7}, {H7, G6}, {G8, F7}}};
constexpr std::array<BishopTrap, 2> highBishopTraps = {{{A6, B5}, {H6, G5}}};
// At home, behind a centre pawn of its own that cannot advance.
constexpr std::array<BishopTrap, 2> homeBishopTraps = {{{C1, D2}, {F1, E2}}};

constexpr Bitboard getBishopSquares(std::span<const BishopTrap> traps) {
    Bitboard squares = 0;
    for (const BishopTrap& trap : traps) squares |= squareBit(trap.bishop);
    return squares;
}

constexpr Bitboard whiteBishopTraps =
    getBishopSquares(deepBishopTraps) | getBishopSquares(highBishopTraps) | getBishopSquares(homeBishopTraps);
constexpr ByColor<Bitboard> bishopTrapOrigins = {whiteBishopTraps, mirrorBitboard(whiteBishopTraps)};

// The 4th to 6th rank from the colour's side, off the board's edge.
constexpr Bitboard whiteOutpostArea =
    (getRankMask(RANK_4) | getRankMask(RANK_5) | getRankMask(RANK_6)) & ~borderSquares;
constexpr ByColor<Bitboard> outpostArea = {whiteOutpostArea, mirrorBitboard(whiteOutpostArea)};

constexpr Bitboard enemyHalf(Color us) {
    return us == WHITE ? blackHalf : whiteHalf;
}

constexpr Bitboard squaresOfSameColor(Square square) {
    return testSquare(lightSquares, square) ? lightSquares : darkSquares;
}

// The nearest of a set of squares ahead of a piece.
template <Color us>
Square getNearestAhead(Bitboard set) {
    return us == WHITE ? getLowestSquare(set) : getHighestSquare(set);
}

// ---- Terms that several kinds share ----

// Each kind of victim counts once per attacker.
PackedValue getThreats(const Position& position, Piece attacker, Bitboard victims) {
    PackedValue value = 0;
    while (victims != 0) {
        const Piece victim = position.piece[getLowestSquare(victims)];
        value += threatBonus[attacker][victim];
        victims &= ~position.piecesOfType[victim];
    }
    return value;
}

// A piece that an enemy pawn attacks is a threat for the enemy and loses the pawn row's value.
template <Color us>
PackedValue getPawnThreat(EvalInfo& evalInfo, Piece piece, Square square) {
    constexpr Color them = opponent(us);
    if (!testSquare(evalInfo.pawnAttacks[them], square)) return 0;
    evalInfo.threatCount[them]++;
    return threatBonus[getPiece(PAWN, them)][piece];
}

template <Color us>
void addKingAttack(EvalInfo& evalInfo, Bitboard attacks, int weight) {
    constexpr Color them = opponent(us);
    if (!evalInfo.kingSafetyNeeded[them] || (attacks & evalInfo.kingZone[them]) == 0) return;
    const Bitboard nextToKing = attacks & evalInfo.kingRing[them];
    if (nextToKing != 0) {
        evalInfo.kingAttack[us] += oneKingAttacker + weight;
        evalInfo.kingZoneAttackCount[us] += getNumberOfSetSquares(nextToKing);
    } else {
        evalInfo.kingAttack[us] += kingZoneWeight;
    }
}

// The squares that both the slider and the enemy king see on the line through them: the one man
// between them, or empty squares when none stands there.
template <Color us>
Bitboard getKingLineSquares(const Position& position, Piece kind, Square square, Bitboard lineSet) {
    const Square king = position.kingSquare[opponent(us)];
    if (!testSquare(pieceMoves[kind][square], king)) return 0;
    const Bitboard fromKing =
        kind == ROOK ? getRookMoves(king, position.allPieces) : getBishopMoves(king, position.allPieces);
    return lineSet & fromKing & pieceMoves[kind][square];
}

PackedValue getKingLineBonus(const Position& position, Piece slider, Bitboard between) {
    PackedValue value = 0;
    for (Square square : highestFirst(between)) value += kingLineBonus[slider][position.piece[square]];
    return value;
}

// Squares on which the piece can work, counted for mobility by the minor pieces: forward into the
// mobility area, or onto any enemy man but a pawn.
template <Color us>
Bitboard getForwardMobilityArea(const Position& position, const EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    return (evalInfo.mobilityArea[us] & ranksAhead<us>(getRank(square))) |
           (position.piecesOfColor[them] & ~getPieces(position, PAWN, them));
}

template <Color us>
bool isOutpost(const EvalInfo& evalInfo, Square square) {
    return testSquare(outpostArea[us] & ~evalInfo.pawnAttackReach[opponent(us)], square);
}

// A heavy piece on or next to the file of an enemy king that has to be kept safe.
template <Color us>
int getKingFileBonus(const Position& position, const EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    if (!evalInfo.kingSafetyNeeded[them]) return 0;
    const int files = fileDistance(position.kingSquare[them], square);
    return files == 0 ? heavyPieceOnKingFile : files == 1 ? heavyPieceNextToKingFile : 0;
}

// The 7th rank counts while enemy pawns stand on it or the enemy king is held behind it.
template <Color us>
bool seventhRankMatters(const Position& position) {
    constexpr Color them = opponent(us);
    return (getPieces(position, PAWN, them) & seventhRank[us]) != 0 ||
           getRelativeRank(position.kingSquare[them], us) >= RANK_7;
}

// ---- Rooks ----

template <Color us>
PackedValue getRookFileBonus(const Position& position, const EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    const Bitboard file = getFileMask(getFile(square));
    if ((file & getPieces(position, PAWN, us)) != 0) return 0;

    const Bitboard ahead = file & ranksAhead<us>(getRank(square));
    const Bitboard theirPawnsAhead = ahead & getPieces(position, PAWN, them);
    const Bitboard guarded = ahead & evalInfo.pawnAttacks[them] &
                             (getPieces(position, PAWN, them) | getPieces(position, KNIGHT, them) |
                              getPieces(position, BISHOP, them));
    PackedValue value;
    if (guarded == 0)
        value = theirPawnsAhead != 0 ? rookOnHalfOpenFile : rookOnOpenFile;
    else if ((guarded & theirPawnsAhead) != 0)
        value = rookFacesGuardedPawn;
    else
        value = testSquare(evalInfo.pawnAttackReach[us], getNearestAhead<us>(guarded))
                    ? rookFacesGuardedPieceInReach
                    : rookFacesGuardedPiece;
    return value + getKingFileBonus<us>(position, evalInfo, square);
}

// A rook in its corner that cannot reach the centre files and has hardly a square to go to on its
// rank; worst when its own king or a pawn stands between it and the centre.
template <Color us>
PackedValue getTrappedRookPenalty(const Position& position, Square square, Bitboard attacks) {
    if (!testSquare(rookTrapOrigins[us], square) || (attacks & centerFiles) != 0) return 0;
    const Bitboard freeOnRank = attacks & getRankMask(getRank(square)) & ~position.piecesOfColor[us];
    if (hasSeveralSquares(freeOnRank)) return 0;
    const Bitboard blockers = getPieces(position, KING, us) | getPieces(position, PAWN, us);
    return (rookTrapSquares[square] & blockers) != 0 ? rookTrappedByKing : rookTrapped;
}

// Alone with its pawns, a rook that stands in front of its passed pawn with an enemy rook behind
// gets in the pawn's way.
template <Color us>
PackedValue getRookBeforePassedPawn(const Position& position, const EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    if (countNonPawns(position, us) != 2 || getRelativeRank(square, us) != RANK_8) return 0;
    const Bitboard allPawns = getPieces(position, PAWN, WHITE) | getPieces(position, PAWN, BLACK);
    const bool passedPawnBehind = testSquare(evalInfo.passedPawns[us], getSquareAhead(square, them));
    const bool enemyRookBehind = (getPieces(position, ROOK, them) & getFileMask(getFile(square))) != 0;
    return passedPawnBehind && enemyRookBehind && (adjacentFiles[square] & allPawns) == 0
               ? rookInFrontOfPassedPawn
               : 0;
}

}  // namespace

template <Color us>
void evaluateRook(const Position& position, EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    constexpr Piece rook = getPiece(ROOK, us);
    const Bitboard unprotected = evalInfo.pawnUnprotectedPieces[them];
    const Bitboard attacks = getRookMoves(square, position.allPieces);
    // Only an own rook or queen that the rook reaches can lengthen its lines.
    const Bitboard ownSliders = getOrthogonalSliders(position, us);
    const Bitboard xray =
        (attacks & ownSliders) != 0 ? getRookMoves(square, position.allPieces & ~ownSliders) : attacks;
    const int rank = getRelativeRank(square, us);
    evalInfo.attacks[us] |= attacks;

    PackedValue value = getNumberOfSetSquares(xray & evalInfo.mobilityArea[us]) * rookMobility;
    value += getNumberOfSetSquares(attacks & evalInfo.holes[them]) * minorOrRookAttacksHole;
    if (testSquare(evalInfo.holes[them], square)) value += standsOnHole;

    const Bitboard victims =
        unprotected & (getPieces(position, PAWN, them) | getPieces(position, KNIGHT, them) |
                       getPieces(position, BISHOP, them));
    value += getThreats(position, rook, attacks & (victims | getPieces(position, QUEEN, them)));
    value += getPawnThreat<us>(evalInfo, rook, square);
    if ((attacks & getPieces(position, QUEEN, them)) != 0) evalInfo.threatCount[us]++;
    if ((attacks & evalInfo.kingRing[us]) != 0) value += rookDefendsKing;
    addKingAttack<us>(evalInfo, xray, rookAttackWeight);
    value += getKingLineBonus(position, rook, getKingLineSquares<us>(position, ROOK, square, attacks));

    if (isOutpost<us>(evalInfo, square) && testSquare(evalInfo.pawnAttacks[us], square)) {
        const Bitboard targets = (unprotected & getRankMask(getRank(square))) | evalInfo.kingZone[them];
        value += (attacks & targets) != 0 ? outpostWithTarget : outpostWithoutTarget;
    }

    value += getRookFileBonus<us>(position, evalInfo, square);
    value += getTrappedRookPenalty<us>(position, square, attacks);
    if (rank == RANK_7 && seventhRankMatters<us>(position)) {
        const bool doubled = (attacks & seventhRank[us] & getOrthogonalSliders(position, us)) != 0;
        const bool kingOnBackRank = getRelativeRank(position.kingSquare[them], us) == RANK_8;
        value += doubled && kingOnBackRank ? rookOnSeventhCuttingKing : rookOnSeventh;
    }
    value += getRookBeforePassedPawn<us>(position, evalInfo, square);
    if (testSquare(enemyHalf(us), square)) evalInfo.heavyPiecesInEnemyHalf[us]++;

    evalInfo.value += signedFor(us, value);
}

template <Color us>
void evaluateBishop(const Position& position, EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    constexpr Piece bishop = getPiece(BISHOP, us);
    const Bitboard unprotected = evalInfo.pawnUnprotectedPieces[them];
    // The bishop sees through its own queens, a battery on the diagonal.
    const Bitboard xray = getBishopMoves(square, position.allPieces & ~getPieces(position, QUEEN, us));
    const int rank = getRank(square);
    evalInfo.attacks[us] |= xray;

    PackedValue value =
        getNumberOfSetSquares(xray & getForwardMobilityArea<us>(position, evalInfo, square)) * bishopMobility;
    value += getNumberOfSetSquares(xray & evalInfo.holes[them]) * minorOrRookAttacksHole;
    if (testSquare(evalInfo.holes[them], square)) value += standsOnHole;

    const Bitboard victims =
        unprotected & (getPieces(position, KNIGHT, them) | getPieces(position, PAWN, them));
    value += getThreats(position, bishop, xray & (victims | getOrthogonalSliders(position, them)));
    value += getPawnThreat<us>(evalInfo, bishop, square);
    if ((xray & getOrthogonalSliders(position, them)) != 0) evalInfo.threatCount[us]++;
    if ((xray & evalInfo.kingRing[us]) != 0) value += bishopDefendsKing;
    addKingAttack<us>(evalInfo, xray, bishopAttackWeight);
    value += getKingLineBonus(position, bishop, getKingLineSquares<us>(position, BISHOP, square, xray));

    if (isOutpost<us>(evalInfo, square) && testSquare(evalInfo.pawnAttacks[us], square))
        value +=
            (xray & (unprotected | evalInfo.kingZone[them])) != 0 ? outpostWithTarget : outpostWithoutTarget;

    // Forward diagonals that end at an own pawn, or at an enemy pawn that another one guards.
    const Bitboard blockers =
        getPieces(position, PAWN, us) | (getPieces(position, PAWN, them) & evalInfo.pawnAttacks[them]);
    value += blockedDiagonalPenalty[getNumberOfSetSquares(xray & ranksAhead<us>(rank) & blockers)];

    // Pawns on the bishop's colour: own ones hem it in, enemy ones are targets.
    const Bitboard sameColor = squaresOfSameColor(square);
    const int colorSlot = sameColor == lightSquares ? 0 : 2;
    const int ownWeight = evalInfo.pawnColorWeight[colorSlot + us];
    const int enemyWeight = evalInfo.pawnColorWeight[colorSlot + them];
    value += (enemyWeight / 2 - ownWeight) * pack(1, 1);
    const Bitboard targets =
        getPieces(position, PAWN, them) & unprotected & ranksBehind<us>(rank) & sameColor;
    value += getNumberOfSetSquares(targets) * bishopTargetBehind;

    evalInfo.value += signedFor(us, value);
}

template <Color us>
void evaluateKnight(const Position& position, EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    constexpr Piece knight = getPiece(KNIGHT, us);
    const Bitboard unprotected = evalInfo.pawnUnprotectedPieces[them];
    const Bitboard attacks = getKnightMoves(square);
    evalInfo.attacks[us] |= attacks;

    PackedValue value =
        getNumberOfSetSquares(attacks & getForwardMobilityArea<us>(position, evalInfo, square)) *
        knightMobility;
    value += getNumberOfSetSquares(attacks & evalInfo.holes[them]) * minorOrRookAttacksHole;
    if (testSquare(evalInfo.holes[them], square)) value += standsOnHole;

    const Bitboard victims =
        unprotected & (getPieces(position, PAWN, them) | getPieces(position, BISHOP, them));
    value += getThreats(position, knight, attacks & (victims | getOrthogonalSliders(position, them)));
    value += getPawnThreat<us>(evalInfo, knight, square);
    if ((attacks & getOrthogonalSliders(position, them)) != 0) evalInfo.threatCount[us]++;
    if ((attacks & evalInfo.kingRing[us]) != 0) value += knightDefendsKing;
    addKingAttack<us>(evalInfo, attacks, knightAttackWeight);

    if (isOutpost<us>(evalInfo, square)) {
        value += knightOutpost;
        if (testSquare(evalInfo.pawnAttacks[us], square)) {
            value += knightOutpostDefended;
            if ((attacks & (unprotected | evalInfo.kingZone[them])) != 0) {
                value +=
                    getRelativeRank(square, us) == RANK_5 ? knightOutpostTargetOn5th : knightOutpostTarget;
                if ((centerFiles & squareBit(square)) != 0) value += knightOutpostTargetCentre;
            }
        }
    }

    // A knight is at its best where no enemy minor piece can challenge it.
    const Bitboard theirBishops = getPieces(position, BISHOP, them);
    if (getPieces(position, KNIGHT, them) == 0 && theirBishops != 0 &&
        (theirBishops & squaresOfSameColor(square)) == 0)
        value += knightWithoutRivalMinor;

    // Knights are poor at stopping passed pawns; the own king has to help.
    for (Square pawn : highestFirst(evalInfo.passedPawns[them])) {
        const int kingDistance = getKingPawnDistance(position.kingSquare[us], us, pawn);
        value -= pack(0, kingDistance + knightPawnFileWeight[getFile(pawn)]);
    }

    evalInfo.value += signedFor(us, value);
}

template <Color us>
void evaluateQueen(const Position& position, EvalInfo& evalInfo, Square square) {
    constexpr Color them = opponent(us);
    constexpr Piece queen = getPiece(QUEEN, us);
    const Bitboard attacks = getQueenMoves(square, position.allPieces);
    evalInfo.queenAttacks[us] |= attacks;

    PackedValue value = getNumberOfSetSquares(attacks & evalInfo.mobilityArea[us]) * queenMobility;
    value += getNumberOfSetSquares(attacks & evalInfo.holes[them]) * queenAttacksHole;
    value += getThreats(position, queen, attacks & evalInfo.pawnUnprotectedPieces[them]);
    value += getPawnThreat<us>(evalInfo, queen, square);
    if ((attacks & evalInfo.kingRing[us]) != 0) value += queenDefendsKing;
    addKingAttack<us>(evalInfo, attacks, queenAttackWeight);

    // Along a rank or a file only a knight or a bishop between her and the king counts, along a
    // diagonal only a king or a rook.
    const Bitboard minors = getPieces(position, KNIGHT, WHITE) | getPieces(position, KNIGHT, BLACK) |
                            getPieces(position, BISHOP, WHITE) | getPieces(position, BISHOP, BLACK);
    const Bitboard kingsAndRooks =
        getPieces(position, KING, us) | getPieces(position, ROOK, WHITE) | getPieces(position, ROOK, BLACK);
    Bitboard between = getKingLineSquares<us>(position, ROOK, square, attacks) & minors;
    if (between == 0) between = getKingLineSquares<us>(position, BISHOP, square, attacks) & kingsAndRooks;
    value += getKingLineBonus(position, queen, between);

    if (getRelativeRank(square, us) == RANK_7 && seventhRankMatters<us>(position)) {
        const bool doubled = (attacks & seventhRank[us] & getPieces(position, ROOK, us)) != 0;
        const bool kingOnBackRank = getRelativeRank(position.kingSquare[them], us) == RANK_8;
        value += doubled && kingOnBackRank ? queenOnSeventhCuttingKing : queenOnSeventh;
    }

    const Bitboard file = getFileMask(getFile(square));
    if ((file & getPieces(position, PAWN, us)) == 0 && (file & getPieces(position, ROOK, us)) != 0)
        value += getKingFileBonus<us>(position, evalInfo, square);
    if (testSquare(enemyHalf(us), square)) evalInfo.heavyPiecesInEnemyHalf[us]++;

    evalInfo.value += signedFor(us, value);
}

template <Color us>
void evaluateTrappedBishops(const Position& position, EvalInfo& evalInfo) {
    constexpr Color them = opponent(us);
    if ((getPieces(position, BISHOP, us) & bishopTrapOrigins[us]) == 0) return;
    const auto bishopOn = [&](Square square) {
        return position.piece[getFlippedSquare(square, us)] == getPiece(BISHOP, us);
    };
    const auto manOn = [&](Square square, Piece kind, Color color) {
        return position.piece[getFlippedSquare(square, us)] == getPiece(kind, color);
    };
    const auto occupied = [&](Square square) {
        return position.piece[getFlippedSquare(square, us)] != NO_PIECE;
    };

    // A pawn of its own shuts the bishop in only when it cannot advance.
    const auto shutIn = [&](std::span<const BishopTrap> traps, Color pawnColor) {
        return std::ranges::any_of(traps, [&](const BishopTrap& trap) {
            return bishopOn(trap.bishop) && manOn(trap.pawn, PAWN, pawnColor) &&
                   (pawnColor == them || occupied(getSquareAhead(trap.pawn, WHITE)));
        });
    };

    PackedValue value = 0;
    if (shutIn(deepBishopTraps, them)) value += bishopTrappedDeep;
    if (shutIn(highBishopTraps, them)) value += bishopTrappedHigh;
    if (shutIn(homeBishopTraps, us)) value += bishopBlockedAtHome;

    evalInfo.value += signedFor(us, value);
}

template void evaluateRook<WHITE>(const Position&, EvalInfo&, Square);
template void evaluateRook<BLACK>(const Position&, EvalInfo&, Square);
template void evaluateBishop<WHITE>(const Position&, EvalInfo&, Square);
template void evaluateBishop<BLACK>(const Position&, EvalInfo&, Square);
template void evaluateKnight<WHITE>(const Position&, EvalInfo&, Square);
template void evaluateKnight<BLACK>(const Position&, EvalInfo&, Square);
template void evaluateQueen<WHITE>(const Position&, EvalInfo&, Square);
template void evaluateQueen<BLACK>(const Position&, EvalInfo&, Square);
template void evaluateTrappedBishops<WHITE>(const Position&, EvalInfo&);
template void evaluateTrappedBishops<BLACK>(const Position&, EvalInfo&);

int getKingPawnDistance(Square square, Color color, Square pawn) {
    const bool ahead = color == WHITE ? getRank(square) > getRank(pawn) : getRank(square) < getRank(pawn);
    return ahead ? distance(square, pawn) : fileDistance(square, pawn);
}

namespace {

// Kind by kind rather than square by square: each loop then calls one term, which the processor
// predicts far better. The terms only add to the record, so the order is free.
template <Color us>
void evaluatePiecesOf(const Position& position, EvalInfo& evalInfo) {
    for (Square square : highestFirst(getPieces(position, ROOK, us)))
        evaluateRook<us>(position, evalInfo, square);
    for (Square square : highestFirst(getPieces(position, BISHOP, us)))
        evaluateBishop<us>(position, evalInfo, square);
    for (Square square : highestFirst(getPieces(position, KNIGHT, us)))
        evaluateKnight<us>(position, evalInfo, square);
    for (Square square : highestFirst(getPieces(position, QUEEN, us)))
        evaluateQueen<us>(position, evalInfo, square);
    if (hasPieceType(position, getPiece(BISHOP, us))) evaluateTrappedBishops<us>(position, evalInfo);
}

}  // namespace

void evaluatePieces(const Position& position, EvalInfo& evalInfo) {
    evaluatePiecesOf<WHITE>(position, evalInfo);
    evaluatePiecesOf<BLACK>(position, evalInfo);
}

}  // namespace ostrelin
