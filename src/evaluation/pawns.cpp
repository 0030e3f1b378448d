/*
 * Derives whole-board pawn sets by shifts and fills, then adds white's score minus black's to the
 * record. The file pass runs for both colours before the second pass, because passed pawns, holes
 * and reach of one colour are built from the fills and attacks of the other. Scoring reads the
 * sets left in the record, so it must follow the analysis. The table lookup wraps both steps,
 * while the blockage term depends on all men on the board and stays outside the table.
 */
#include "evaluation/pawns.h"

#include "board/geometry.h"
#include "evaluation/masks.h"

namespace ostrelin {

namespace {

// Stored positive and subtracted, unlike the weak pawn values below, which are negative and added.
constexpr PackedValue doubledPawnPenalty = pack(8, 16);
constexpr PackedValue blockedPawnPenalty = pack(3, 10);

// A weak pawn by whether it is isolated, whether it stands on a file that the enemy pawns leave open
// to attack from the front, and whether the enemy pawn chain holds it fixed.
struct WeakPawnPenalties {
    PackedValue open, closed, openFixed, closedFixed;
};
constexpr WeakPawnPenalties isolatedPawnPenalty = {pack(-16, -20), pack(-6, -20), pack(-20, -26),
                                                   pack(-10, -26)};
constexpr WeakPawnPenalties backwardPawnPenalty = {pack(-12, -10), pack(-4, -10), pack(-14, -14),
                                                   pack(-6, -14)};

// Opening only: pawns that stand together keep the centre.
constexpr std::array<int, 8> connectedPawnBonus = {4, 5, 5, 6, 6, 5, 5, 4};

template <Color us>
constexpr Bitboard fillForward(Bitboard set) {
    // Each shift doubles the filled length: from e2, white gets e2-e3, then e2-e5, then e2-e8. The
    // starting squares stay in the result.
    for (int step : {8, 16, 32}) set |= us == WHITE ? set << step : set >> step;
    return set;
}

constexpr Bitboard getSquaresBeside(Bitboard set) {
    return shiftToNeighbourFiles(set);
}

// Squares attacked by two pawns of the set at once, one from each diagonal.
template <Color us>
constexpr Bitboard getDoublePawnAttacks(Bitboard pawns) {
    return shiftForward<us>(shiftOneFileUp(pawns)) & shiftForward<us>(shiftOneFileDown(pawns));
}

// What a colour's sets need only the pawns of both colours for.
template <Color us>
void analyzeFiles(const Position& position, EvalInfo& info) {
    const Bitboard own = getPieces(position, PAWN, us);
    info.frontFill[us] = fillForward<us>(own);
    // The step back before the fill leaves out the pawn's own square, so only a pawn with another
    // own pawn ahead lies in the set: with e2 and e4, just e2 counts as doubled.
    info.rearFill[us] = fillForward<opponent(us)>(shiftBackward<us>(own));
    info.doubledPawns[us] = own & info.rearFill[us];
    info.pawnAttacks[us] = getPawnAttacks<us>(own);
}

template <Color us>
void analyzePawnsOf(const Position& position, EvalInfo& info) {
    constexpr Color them = opponent(us);
    const Bitboard own = getPieces(position, PAWN, us);
    const Bitboard enemy = getPieces(position, PAWN, them);
    const Bitboard pawns = own | enemy;
    // Every square the pawns attack now or could attack by advancing straight on, ignoring
    // blockers.
    const Bitboard span = getPawnAttacks<us>(info.frontFill[us]);
    const Bitboard enemySpan = getPawnAttacks<them>(info.frontFill[them]);
    const Bitboard unsafe = pawns | info.pawnAttacks[them];
    const Bitboard thirdRank = getRelativeRankMask(RANK_3, us);

    info.passedPawns[us] = own & ~info.rearFill[us] & ~info.frontFill[them] & ~enemySpan;

    // A pawn is not weak when it can step beside an own pawn, straight or through its double step.
    const Bitboard oneStepToSupport = shiftBackward<us>(getSquaresBeside(own) & ~unsafe);
    // Only the double step passes through the third rank, and that square must itself be safe: e2
    // with a friend on d4 gets to e4 by way of e3.
    const Bitboard twoStepsToSupport = shiftBackward<us>(oneStepToSupport & thirdRank & ~unsafe);
    info.weakPawns[us] = own & ~getSquaresBeside(own) & ~span & ~oneStepToSupport & ~twoStepsToSupport;

    // Squares ahead of own pawns that no own pawn can come to guard by advancing; they are a gain
    // for the enemy's pieces.
    info.holes[us] = info.frontFill[us] & ~(info.rearFill[them] | span | pawns) & holeArea[us];
    // The file ahead is clear, so only enemy pawns on neighbouring files keep these from being
    // passed.
    info.candidatePawns[us] = (own & ~info.passedPawns[us]) & (getSquaresBeside(own) | span) &
                              ~(info.rearFill[us] | info.frontFill[them]);
    info.blockedSupportedPawns[us] = own & shiftBackward<us>(enemy) & ~enemySpan & ~getSquaresBeside(enemy) &
                                     (getRelativeRankMask(RANK_5, us) | getRelativeRankMask(RANK_6, us)) &
                                     info.pawnAttacks[us];

    // Black pawns on d5 and f5, both guarded from e6, hit e4 twice; unless a white pawn can come
    // to cover e4, white's e-pawn is fixed anywhere from e4 back.
    const Bitboard fixingSquares = getDoublePawnAttacks<them>(enemy & info.pawnAttacks[them]) & ~span;
    info.fixedPawnArea[us] = fixingSquares | fillForward<them>(fixingSquares);

    // Broader than passed pawns alone: candidates and supported blocked pawns set it too.
    info.hasPassedPawns[us] =
        (info.passedPawns[us] | info.candidatePawns[us] | info.blockedSupportedPawns[us]) != 0;

    const Bitboard steps = shiftForward<us>(own) & ~pawns;
    const Bitboard doubleSteps = shiftForward<us>(steps & thirdRank & ~info.pawnAttacks[them]) & ~pawns;
    // A step onto a square the enemy pawns attack counts only if an own pawn already guards it.
    const Bitboard reach = own | (steps & ~info.pawnAttacks[them]) | (steps & info.pawnAttacks[us]) |
                           (doubleSteps & ~info.pawnAttacks[them]) | (doubleSteps & info.pawnAttacks[us]);
    info.pawnAttackReach[us] = getPawnAttacks<us>(reach);

    // A pawn that an enemy pawn blocks stays where it is and weighs double.
    const Bitboard blocked = own & shiftBackward<us>(enemy);
    for (Square square : lowestFirst(own)) {
        // Slots 0 and 1 are white and black pawns on light squares, 2 and 3 on dark ones; the
        // bishop term relies on this layout.
        const int slot = us + (testSquare(lightSquares, square) ? 0 : 2);
        const int weight = pawnSquareWeight[square];
        info.pawnColorWeight[slot] += testSquare(blocked, square) ? 2 * weight : weight;
    }

    info.connectedPawns[us] = own & (getSquaresBeside(own) | info.pawnAttacks[us]);
}

PackedValue getWeakPawnPenalty(const WeakPawnPenalties& penalties, bool open, bool fixed) {
    if (fixed) return open ? penalties.openFixed : penalties.closedFixed;
    return open ? penalties.open : penalties.closed;
}

// From the colour's own point of view.
template <Color us>
PackedValue getPawnStructureValue(const Position& position, const EvalInfo& info) {
    constexpr Color them = opponent(us);
    const Bitboard own = getPieces(position, PAWN, us);
    const Bitboard enemy = getPieces(position, PAWN, them);
    PackedValue value = -getNumberOfSetSquares(info.doubledPawns[us]) * doubledPawnPenalty;

    for (Square pawn : lowestFirst(info.weakPawns[us])) {
        const bool isolated = (own & adjacentFiles[pawn]) == 0;
        // An enemy or own pawn ahead on the file shields the pawn from frontal attack.
        const bool open = !testSquare(info.frontFill[them] | info.doubledPawns[us], pawn);
        const bool fixed = testSquare(info.fixedPawnArea[us], pawn);
        value += getWeakPawnPenalty(isolated ? isolatedPawnPenalty : backwardPawnPenalty, open, fixed);
    }

    for (Square pawn : lowestFirst(info.candidatePawns[us])) {
        const int supporters = getNumberOfSetSquares(own & pawnSupportSpan[us][pawn]);
        const int sentries = getNumberOfSetSquares(enemy & pawnAttackSpan[us][pawn]);
        // Captures looked up for the opposite colour give the squares from which an own pawn
        // guards this one.
        const int defenders = getNumberOfSetSquares(own & getPawnCaptures(them, pawn));
        const int attackers = getNumberOfSetSquares(enemy & getPawnCaptures(us, pawn));
        // Ties favour the pawn, so one with neither defenders nor attackers passes the second
        // test.
        if (supporters >= sentries && defenders >= attackers)
            value += candidatePawnBonus[getRelativeRank(pawn, us)];
    }

    for (Square pawn : lowestFirst(info.connectedPawns[us])) value += connectedPawnBonus[getFile(pawn)];
    return value;
}

}  // namespace

void clearPawnHashtable(PawnHashtable& table) {
    // Key 0 marks an empty slot, so the other fields can stay stale; a position whose pawn key is
    // 0 is analysed anew each time.
    for (PawnHashInfo& entry : table.entries) entry.key = 0;
}

void analyzePawns(const Position& position, EvalInfo& info) {
    // The weights are summed up pawn by pawn, so leftovers from an earlier analysis would be
    // counted again.
    info.pawnColorWeight = {};
    analyzeFiles<WHITE>(position, info);
    analyzeFiles<BLACK>(position, info);
    analyzePawnsOf<WHITE>(position, info);
    analyzePawnsOf<BLACK>(position, info);
}

void evaluatePawnStructure(const Position& position, EvalInfo& info) {
    info.value += getPawnStructureValue<WHITE>(position, info) - getPawnStructureValue<BLACK>(position, info);
}

void evaluatePawnBlockage(const Position& position, EvalInfo& info) {
    const Bitboard blockedWhite = getPieces(position, PAWN, WHITE) & shiftBackward<WHITE>(position.allPieces);
    const Bitboard blockedBlack = getPieces(position, PAWN, BLACK) & shiftBackward<BLACK>(position.allPieces);
    // With three white pawns blocked and one black, twice the penalty comes off white's side.
    info.value -=
        (getNumberOfSetSquares(blockedWhite) - getNumberOfSetSquares(blockedBlack)) * blockedPawnPenalty;
}

void lookUpPawnStructure(const Position& position, EvalInfo& info, PawnHashtable& table) {
    const std::uint64_t key = position.pawnHashValue;
    PawnHashInfo& entry = table.entries[key % PawnHashtable::size];
    // Different keys can share a slot, so the full key is compared; a mismatch ends in overwriting
    // the entry.
    if (key != 0 && entry.key == key) {
        info.value += entry.value;
        // A hit restores only these fields. Fills, weak, candidate and connected sets are not
        // refreshed, so a later term that needs one must have it added to the entry, both here and
        // where it is stored.
        info.pawnAttacks = entry.pawnAttacks;
        info.passedPawns = entry.passedPawns;
        info.holes = entry.holes;
        info.pawnAttackReach = entry.pawnAttackReach;
        info.hasPassedPawns = entry.hasPassedPawns;
        info.pawnColorWeight = entry.pawnColorWeight;
        return;
    }

    // The entry must hold the structure's value alone. With 30 before and a structure worth -12,
    // -12 is stored and the record ends at 18.
    const PackedValue before = info.value;
    info.value = 0;
    analyzePawns(position, info);
    evaluatePawnStructure(position, info);
    entry = {key,        info.pawnAttacks,     info.passedPawns,
             info.holes, info.pawnAttackReach, info.hasPassedPawns,
             info.value, info.pawnColorWeight};
    info.value += before;
}

}  // namespace ostrelin
