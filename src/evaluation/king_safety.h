// How exposed each king is: the enemy pieces around it, its own queen's distance, and the pawn shelter
// in front of it. The shelter depends only on the pawns, the king's square and the castling rights, so
// each search thread keeps it in a cache of its own.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "evaluation/eval_info.h"

namespace ostrelin {

struct KingSafetyHashInfo {
    std::uint64_t key;  // 0 marks an empty entry
    std::int32_t shelter;
};

// One per search thread; valid when all zero. A key's slot is its low 19 bits.
struct KingSafetyHashtable {
    static constexpr std::size_t size = 524288;
    std::array<KingSafetyHashInfo, size> entries;
};

void clearKingSafetyHashtable(KingSafetyHashtable& table);

// The king of `color` is worth guarding: the enemy has a queen and one more piece at least.
bool kingSafetyIsRelevant(const Position& position, Color color);

// The penalty of the king of `color`, at least 0. Reads the attack fields that the piece terms left
// in the record and the cache that it points at.
int evaluateKingSafety(const Position& position, EvalInfo& evalInfo, Color color);

// The shelter and storm penalty of a king of `color` on `square`, whether or not it stands there.
int evaluateKingShelter(const Position& position, Square square, Color color);

// The pawns, the king's square and the colour's castling rights.
std::uint64_t getKingSafetyHashKey(const Position& position, Color color);

// The king on its first rank cannot step up to the second: a mate on the back rank threatens.
bool whiteKingIsTrappedOnBackRank(const Position& position, const EvalInfo& evalInfo);
bool blackKingIsTrappedOnBackRank(const Position& position, const EvalInfo& evalInfo);

}  // namespace ostrelin
