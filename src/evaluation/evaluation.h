// The static evaluation: every term in a fixed order into one opening and endgame pair, the material and
// square balance, the side to move and the bishop pairs, then the endgame scale and the phase blend.
#pragma once

#include "board/position.h"
#include "evaluation/eval_info.h"
#include "evaluation/king_safety.h"

namespace ostrelin {

// Builds the evaluation's tables from the geometry and the piece values; after the board's initialisers.
int initializeModuleEvaluation();

// Centipawns for the side to move. Fills the record, its positional margins in particular, and may
// write one entry of each cache.
int evaluate(const Position& position, EvalInfo& info, PawnHashtable& pawnTable,
             KingSafetyHashtable& kingTable);

// What a search keeps of its latest evaluations: within one tree the same positions come back often,
// through transpositions and the iterations' repeated searches. The bishop-pair values are applied
// afterwards, so an entry holds only what depends on the position alone.
struct EvaluationCacheEntry {
    std::uint64_t key;  // the position's hashValue; 0 is an empty slot
    PackedValue value;  // every positional term, the pawn structure included, from white's point of view
    ByColor<std::int16_t> positionalMargin;  // a margin is one term: a few thousand at the very most
};

// One per search thread, emptied when a search starts. A key's slot is its low 12 bits.
struct EvaluationCache {
    static constexpr std::size_t size = 4096;
    std::array<EvaluationCacheEntry, size> entries;
};

void clearEvaluationCache(EvaluationCache& cache);

// The same value and margins as `evaluate`, read from the cache when it knows the position. After a
// hit only `value` and `positionalMargin` of the record are set.
int evaluate(const Position& position, EvalInfo& info, PawnHashtable& pawnTable,
             KingSafetyHashtable& kingTable, EvaluationCache& cache);

// Starts fetching the entries of both caches that evaluating the position reads first, so that the trips
// to memory overlap with whatever the caller does before it evaluates.
inline void prefetchEvaluationEntries(const Position& position, const PawnHashtable& pawnTable,
                                      const KingSafetyHashtable& kingTable) {
    __builtin_prefetch(&pawnTable.entries[position.pawnHashValue % PawnHashtable::size]);
    for (Color color : {WHITE, BLACK})
        __builtin_prefetch(
            &kingTable.entries[getKingSafetyHashKey(position, color) & (KingSafetyHashtable::size - 1)]);
}

// The same blend over the balance alone: no positional term, no cache.
int getFastEvaluation(const Position& position);

// Sets up the attack, area and king fields of a record whose cached pawn fields are set, before the
// piece terms run.
void prepareEvalInfo(const Position& position, EvalInfo& info);

// The terms after the pawn structure, on a record whose cached pawn fields are set.
void evaluatePositionalTerms(const Position& position, EvalInfo& info);

// The record's value with the balance, the tempo and the bishop pairs, scaled and blended, for the side
// to move.
int combineEvaluation(const Position& position, const EvalInfo& info);

template <Color us>
void addThreatBonus(EvalInfo& info);

inline void addWhiteThreatBonus(EvalInfo& info) {
    addThreatBonus<WHITE>(info);
}

inline void addBlackThreatBonus(EvalInfo& info) {
    addThreatBonus<BLACK>(info);
}

// Adds a term that is good for `color`; returns the value before.
inline PackedValue addToValue(EvalInfo& info, Color color, int term) {
    const PackedValue before = info.value;
    info.value += signedFor(color, term);
    return before;
}

// A value from white's point of view that is good for the side not to move.
inline bool favorsPassiveSide(const Position& position, int value) {
    return position.activeColor == WHITE ? value < 0 : value > 0;
}

}  // namespace ostrelin
