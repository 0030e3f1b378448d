/*
 * Sums the positional terms of a position into info.value from white's point of view, then adds
 * the balance, the tempo and the bishop pairs and blends the result into one score for the side to
 * move. evaluateTerms looks up the pawn structure first, because prepareEvalInfo and the later
 * terms read the fields it sets, and it stops early on a drawn king-and-pawn ending. The caching
 * evaluate stores the sum before getBaseValue is added, so combineEvaluation runs after a hit and
 * a miss alike.
 */
#include "evaluation/evaluation.h"

#include <algorithm>

#include "board/geometry.h"
#include "board/piece_values.h"
#include "evaluation/kpk_bitbase.h"
#include "evaluation/masks.h"
#include "evaluation/material.h"
#include "evaluation/mop_up.h"
#include "evaluation/passed_pawns.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"

namespace ostrelin {

namespace {

constexpr ByColor<PackedValue> tempoBonus = {pack(20, 10), pack(-20, -10)};

// By the number of the colour's men in the enemy half; plain values, so they count in the opening only.
// All sixteen men across the centre keep the last weight.
constexpr std::array<int, 17> spaceWeight = {0, 2, 5, 8, 11, 14, 17, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};

constexpr PackedValue backRankTrapPenalty = pack(10, 15);
constexpr PackedValue severalThreatsBonus = pack(15, 25);

template <Color us>
Bitboard getKingZone(Bitboard kingRing) {
    // With the king on e1 the ring is d1, f1, d2, e2 and f2; the shifted copy adds d3, e3 and f3.
    return kingRing | shiftForward<us>(kingRing);
}

// A plain value: space counts in the opening.
int getSpaceValue(const Position& position, const EvalInfo& info) {
    const int white = getNumberOfSetSquares(position.piecesOfColor[WHITE] & blackHalf);
    const int black = getNumberOfSetSquares(position.piecesOfColor[BLACK] & whiteHalf);
    // The heavy pieces raise the factor but not the index of the weight: four white men beyond the
    // centre and a heavy count of 1 give (4 + 1) * 11 = 55.
    return (white + info.heavyPiecesInEnemyHalf[WHITE]) * spaceWeight[white] -
           (black + info.heavyPiecesInEnemyHalf[BLACK]) * spaceWeight[black];
}

// Balance, tempo and bishop pairs: what every evaluation adds before the blend.
PackedValue getBaseValue(const Position& position) {
    const PackedValue bishopPair =
        pack(pieceValues.valueBishopPairOpening, pieceValues.valueBishopPairEndgame);
    PackedValue value = position.balance + tempoBonus[position.activeColor];
    if (hasBishopPair(position, WHITE)) value += bishopPair;
    if (hasBishopPair(position, BLACK)) value -= bishopPair;
    return value;
}

// The sum is from white's point of view, so a blend of -30 becomes 30 when black is to move.
// Black's negative tempo bonus likewise ends up in the mover's favour.
int blendForSideToMove(const Position& position, PackedValue total) {
    return signedFor(position.activeColor, interpolateValue(total, position));
}

// Every term into the record; false, with the margins 0, for a king-and-pawn ending that the bitbase
// calls drawn.
bool evaluateTerms(const Position& position, EvalInfo& info, PawnHashtable& pawnTable,
                   KingSafetyHashtable& kingTable) {
    info.value = 0;
    info.kingSafetyHashtable = &kingTable;
    info.positionalMargin = {0, 0};

    lookUpPawnStructure(position, info, pawnTable);
    // The bitbase index has room for one pawn a side, so the candidate test must come before the
    // probe. A won or lost ending goes on to the ordinary terms.
    if (isKpkpCandidate(position) && probeKpkBitbase(position) == 0) return false;

    evaluatePositionalTerms(position, info);
    return true;
}

}  // namespace

void prepareEvalInfo(const Position& position, EvalInfo& info) {
    for (Color us : {WHITE, BLACK}) {
        const Color them = opponent(us);
        info.mobilityArea[us] = ~(info.pawnAttacks[them] | position.piecesOfColor[us]);
        info.pawnUnprotectedPieces[us] = position.piecesOfColor[us] & ~info.pawnAttacks[us];
        // The attack set starts from the pawns alone. Queen attacks stay in their own field until
        // king safety has run.
        info.attacks[us] = info.pawnAttacks[us];
        info.queenAttacks[us] = 0;
        info.kingSafetyNeeded[us] = kingSafetyIsRelevant(position, us);
        info.kingAttack[us] = 0;
        info.kingZoneAttackCount[us] = 0;
        info.threatCount[us] = 0;
        info.heavyPiecesInEnemyHalf[us] = 0;
        info.kingRing[us] = getKingMoves(position.kingSquare[us]);
    }
    info.kingZone = {getKingZone<WHITE>(info.kingRing[WHITE]), getKingZone<BLACK>(info.kingRing[BLACK])};
}

int initializeModuleEvaluation() {
    initializeEvaluationMasks();
    initializeMaterialClasses();
    buildMaterialTable();
    return 0;
}

template <Color us>
void addThreatBonus(EvalInfo& info) {
    // The bonus is paid once: two threats earn as much as five, and a single one earns nothing.
    if (info.threatCount[us] > 1) info.value += signedFor(us, severalThreatsBonus);
}

// The header only declares the template, yet its inline wrappers call it from other files; these
// instantiations give them something to link to.
template void addThreatBonus<WHITE>(EvalInfo&);
template void addThreatBonus<BLACK>(EvalInfo&);

void evaluatePositionalTerms(const Position& position, EvalInfo& info) {
    prepareEvalInfo(position, info);
    evaluatePieces(position, info);

    for (Color us : {WHITE, BLACK}) {
        if (!info.kingSafetyNeeded[us]) continue;
        // Reads the attacks of both colours, so it must follow evaluatePieces. The danger is a
        // plain value and therefore weighs on the opening half only.
        const int danger = evaluateKingSafety(position, info, us);
        info.value -= signedFor(us, danger);
        info.positionalMargin[us] = std::max(info.positionalMargin[us], danger);
    }
    // Not earlier: king safety looks for queen contact checks on squares that attacks[them] also
    // covers, and with the queens merged in, a queen would seem to support itself. The back-rank
    // test below does need the merged set.
    for (Color us : {WHITE, BLACK}) info.attacks[us] |= info.queenAttacks[us];

    evaluatePawnBlockage(position, info);
    if ((info.passedPawns[WHITE] | info.passedPawns[BLACK]) != 0) evaluatePassedPawns(position, info);

    // The value counts against the colour that is passed. Multiplying by 0x10001 puts the same
    // number in both halves, so 30 becomes 30 in the opening and 30 in the endgame.
    if (needsMopUp(position, WHITE))
        info.value -= getMopUpValue(position, WHITE) * 0x10001;
    else if (needsMopUp(position, BLACK))
        info.value += getMopUpValue(position, BLACK) * 0x10001;

    info.value += getSpaceValue(position, info);

    if (whiteKingIsTrappedOnBackRank(position, info)) info.value -= backRankTrapPenalty;
    if (blackKingIsTrappedOnBackRank(position, info)) info.value += backRankTrapPenalty;

    addWhiteThreatBonus(info);
    addBlackThreatBonus(info);
}

int combineEvaluation(const Position& position, const EvalInfo& info) {
    return blendForSideToMove(position, info.value + getBaseValue(position));
}

int evaluate(const Position& position, EvalInfo& info, PawnHashtable& pawnTable,
             KingSafetyHashtable& kingTable) {
    return evaluateTerms(position, info, pawnTable, kingTable) ? combineEvaluation(position, info) : 0;
}

// Clearing the keys is enough, since a lookup rejects key 0 whatever value and margins are left
// behind.
void clearEvaluationCache(EvaluationCache& cache) {
    for (EvaluationCacheEntry& entry : cache.entries) entry.key = 0;
}

int evaluate(const Position& position, EvalInfo& info, PawnHashtable& pawnTable,
             KingSafetyHashtable& kingTable, EvaluationCache& cache) {
    const std::uint64_t key = position.hashValue;
    EvaluationCacheEntry& entry = cache.entries[key & (EvaluationCache::size - 1)];
    // Keys 0x1003 and 0x5003 share slot 3, so the full key has to match. A position whose own key
    // is 0 would match an empty slot and is therefore evaluated afresh.
    if (entry.key == key && key != 0) {
        info.value = entry.value;
        info.positionalMargin = {entry.positionalMargin[WHITE], entry.positionalMargin[BLACK]};
        return combineEvaluation(position, info);
    }

    // A drawn king-and-pawn ending has no positional value to keep; it is recognised again each time.
    if (!evaluateTerms(position, info, pawnTable, kingTable)) return 0;
    // Replaces whatever position held the slot.
    entry = {key,
             info.value,
             {static_cast<std::int16_t>(info.positionalMargin[WHITE]),
              static_cast<std::int16_t>(info.positionalMargin[BLACK])}};
    return combineEvaluation(position, info);
}

int getFastEvaluation(const Position& position) {
    return blendForSideToMove(position, getBaseValue(position));
}

}  // namespace ostrelin
