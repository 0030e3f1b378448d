// The working record of one evaluation, and the per-thread cache of pawn analyses that fills part of it.
#pragma once

#include <array>
#include <cstdint>

#include "ostrelin.h"

namespace ostrelin {

struct KingSafetyHashtable;

// Filled step by step as the terms run; one per evaluation, on the caller's stack. Only the fields that
// the pawn cache keeps are valid after a hit in it; the other pawn sets serve the pawn value on a miss.
struct EvalInfo {
    ByColor<Bitboard> frontFill;        // the pawns and every square ahead of them on their files
    ByColor<Bitboard> rearFill;         // every square behind the pawns on their files
    ByColor<Bitboard> pawnAttackReach;  // attacked by pawns now or after one safe step (cached)
    ByColor<Bitboard> pawnAttacks;      // (cached)
    ByColor<Bitboard> doubledPawns;     // with an own pawn ahead on the file
    ByColor<Bitboard> passedPawns;      // (cached)
    ByColor<Bitboard> candidatePawns;
    ByColor<Bitboard> blockedSupportedPawns;  // blocked by a pawn, defended, beyond the enemy pawns' reach
    ByColor<std::uint8_t> hasPassedPawns;     // passed, candidate or blocked-supported (cached)
    ByColor<Bitboard> weakPawns;              // isolated or backward
    ByColor<Bitboard> fixedPawnArea;          // where the enemy pawn chain holds the colour's pawns
    ByColor<Bitboard> mobilityArea;           // neither attacked by enemy pawns nor occupied by own men
    ByColor<Bitboard> pawnUnprotectedPieces;  // own men, king and pawns included, not defended by own pawns
    ByColor<Bitboard> holes;     // where the colour's pawns can never attack: outposts for the enemy (cached)
    ByColor<Bitboard> kingRing;  // the squares next to the king
    ByColor<Bitboard> kingZone;  // around the king, one rank further towards the enemy
    ByColor<Bitboard> attacks;   // by pawns and pieces; the queens' attacks join after king safety
    ByColor<Bitboard> queenAttacks;
    ByColor<Bitboard> connectedPawns;  // with an own pawn beside or defending them
    ByColor<std::int32_t> kingAttack;  // by the attacking colour: pieces in the high half, weight in the low
    ByColor<std::int32_t> kingZoneAttackCount;
    ByColor<std::int32_t> threatCount;
    ByColor<std::int32_t> heavyPiecesInEnemyHalf;
    // Centre-weighted pawn counts: white on light squares, black on light, white on dark, black on dark.
    std::array<std::int32_t, 4> pawnColorWeight;
    ByColor<std::uint8_t> kingSafetyNeeded;
    KingSafetyHashtable* kingSafetyHashtable;
    PackedValue value;  // the sum of the terms so far, from white's point of view
    // The largest single king-danger or passed-pawn term that counts against the colour.
    ByColor<std::int32_t> positionalMargin;
};

// What the evaluation keeps of one pawn configuration.
struct PawnHashInfo {
    std::uint64_t key;  // the full pawn key; 0 is an empty slot
    ByColor<Bitboard> pawnAttacks;
    ByColor<Bitboard> passedPawns;
    ByColor<Bitboard> holes;
    ByColor<Bitboard> pawnAttackReach;
    ByColor<std::uint8_t> hasPassedPawns;
    PackedValue value;  // the pawn structure, from white's point of view
    std::array<std::int32_t, 4> pawnColorWeight;
};

// One per search thread; valid when all zero. A pawn key's slot is its low 16 bits.
struct PawnHashtable {
    static constexpr std::size_t size = 65536;
    std::array<PawnHashInfo, size> entries;
};

void clearPawnHashtable(PawnHashtable& table);

}  // namespace ostrelin
