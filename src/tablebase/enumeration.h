// The counting that every table index shares: the numbering of the two kings, the squares that a man of a
// given kind may take beside the other king, and the numbering without gaps of up to three men of one side
// placed beside a king pair.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ostrelin.h"

namespace ostrelin {

// ---- Symmetries that bring a position into its normal frame ----

// XOR with it mirrors a square on files e-h to files a-d.
constexpr int getPawnMirrorMask(Square square) {
    return getFile(square) >= FILE_E ? 7 : 0;
}

// XOR with it brings the square into the quarter a1-d4.
constexpr int getQuadrantMask(Square square) {
    return getPawnMirrorMask(square) ^ (getRank(square) >= RANK_5 ? 56 : 0);
}

// XOR with it mirrors a square top to bottom when the colours are exchanged.
constexpr int getInvertMask(bool invert) {
    return invert ? 56 : 0;
}

// The ten squares a1 b1 c1 d1 b2 c2 d2 c3 d3 d4, the triangle below the long diagonal.
constexpr bool isTriangleSquare(Square square) {
    return getFile(square) <= FILE_D && getRank(square) <= getFile(square);
}

constexpr bool isOnLongDiagonal(Square square) {
    return getFile(square) == getRank(square);
}

constexpr bool isFileNotBelowRank(Square square) {
    return getFile(square) >= getRank(square);
}

// The reflection in the a1-h8 diagonal.
constexpr Square getDiagonalReflection(Square square) {
    return getSquare(getRank(square), getFile(square));
}

// ---- King pairs ----

// The king of the side to move comes first, the other one second.
enum class KingPairTable : int {
    PAWNLESS,  // the first king in the triangle, and above the diagonal only when the first is on it
    PAWNS,     // the first king on files a-d
};

constexpr int KING_PAIR_NONE = 4000;
constexpr std::array<int, 2> kingPairCount = {462, 1806};

// KING_PAIR_NONE for kings on the same or neighbouring squares and for pairs outside the table.
int getKingPairNumber(KingPairTable table, Square first, Square second);

// ---- Men beside the second king ----

// The kinds of men that are numbered, by the squares they may take when the other king stands on K. The
// men of the side to move may not touch that king with an attack; a pawn of the other side may stand
// anywhere.
enum ManKind : int { MAN_OTHER_PAWN, MAN_PAWN, MAN_KNIGHT, MAN_BISHOP, MAN_ROOK, MAN_QUEEN };
constexpr int MAN_KIND_COUNT = 6;
constexpr int NO_ORDINAL = 255;

// The ordinal of the square among those that the kind may take beside a king on `king`, from the lowest;
// NO_ORDINAL where it may not stand.
int getSquareOrdinal(ManKind kind, Square king, Square square);
int getSquareCount(ManKind kind, Square king);

// ---- Enumerations ----

// Up to three men, of the kinds given from the highest down, placed beside every pair of a king-pair
// table. A flipped enumeration mirrors every square top to bottom first, so that black pawns are counted
// as white ones.
struct Enumeration {
    KingPairTable table = KingPairTable::PAWNLESS;
    bool flipped = false;
    int count = 0;
    std::array<ManKind, 3> kinds{};
    const std::uint64_t* bases = nullptr;  // by king pair: the placements of all pairs numbered below it
    std::uint64_t total = 0;
};

constexpr int MAX_ENUMERATED_MEN = 3;

// Nothing for a combination of kinds that no class uses.
std::optional<Enumeration> getEnumeration(KingPairTable table, bool flipped, std::span<const ManKind> kinds);

// The number of the placement among all placements of the enumeration, below its total. `men` follow the
// enumeration's kinds; like men may come in any order. Nothing when the kings have no pair number or a man
// stands where its kind may not.
std::optional<std::uint64_t> enumerate(const Enumeration& enumeration, Square first,
                                       std::span<const Square> men, Square second);

// Builds the tables above once; everything here also builds them on first use.
void initEnumerationTables();

// ---- Counting ----

constexpr std::uint64_t getBinomial(std::uint64_t n, int k) {
    if (n < static_cast<std::uint64_t>(k)) return 0;
    std::uint64_t result = 1;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(k); i++) result = result * (n - i) / (i + 1);
    return result;
}

}  // namespace ostrelin
