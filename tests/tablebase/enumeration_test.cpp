/*
 * Checks how a tablebase position becomes a dense number, from the bottom layer up. King pairs are
 * numbered first, then the squares that a king leaves to each kind of man, and at last whole
 * placements, each below its enumeration's total. The expected values are constants, so a change
 * in square order or in the excluded squares shows up here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tablebase/enumeration.h"

namespace ostrelin {
namespace {

constexpr KingPairTable PAWNLESS = KingPairTable::PAWNLESS;
constexpr KingPairTable PAWNS = KingPairTable::PAWNS;

// Without pawns, turning and mirroring the board brings the first king into the triangle a1-d1-d4,
// which leaves 462 pairs, numbered 0 to 461. Pawns have a direction, so only the left-right mirror
// remains: the first king keeps to files a to d and the numbers run to 1805.
TEST(Enumeration, KingPairsAreNumberedInSquareOrder) {
    const struct {
        KingPairTable table;
        Square first, second;
        int number;
    } cases[] = {
        {PAWNLESS, A1, C1, 0},
        {PAWNLESS, D4, H8, 461},
        {PAWNLESS, A1, A3, KING_PAIR_NONE},  // above the diagonal while the first king is on it
        {PAWNLESS, E1, A1, KING_PAIR_NONE},  // outside the triangle
        {PAWNLESS, C3, D4, KING_PAIR_NONE},  // side by side
        {PAWNS, A1, C1, 0},
        {PAWNS, D8, H8, 1805},
        {PAWNS, E2, A1, KING_PAIR_NONE},
        {PAWNS, D4, D4, KING_PAIR_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getKingPairNumber(c.table, c.first, c.second), c.number)
            << formatSquare(c.first) << formatSquare(c.second);
}

TEST(Enumeration, MenAvoidTouchingTheOtherKing) {
    // A pawn that would attack b3 may not stand on a2 or c2 when it belongs to the side to move.
    for (const Square square : {A2, C2, B3}) EXPECT_EQ(getSquareOrdinal(MAN_PAWN, B3, square), NO_ORDINAL);
    // A pawn of the other side loses only the king's own square here, 48 - 1 = 47; the mover's
    // pawn loses a2 and c2 as well, which leaves 45.
    EXPECT_EQ(getSquareOrdinal(MAN_OTHER_PAWN, B3, B3), NO_ORDINAL);
    EXPECT_EQ(getSquareOrdinal(MAN_OTHER_PAWN, B3, A2), 0);
    // The free b2 takes ordinal 1 between a2 and c2.
    EXPECT_EQ(getSquareOrdinal(MAN_OTHER_PAWN, B3, C2), 2);
    for (const ManKind kind : {MAN_OTHER_PAWN, MAN_PAWN}) {
        for (const Square square : {A1, H1, A8, H8})
            EXPECT_EQ(getSquareOrdinal(kind, B3, square), NO_ORDINAL);
    }

    constexpr std::array<Square, 8> kings = {A1, B1, A2, B3, D4, H8, A8, B8};
    // Rows follow the numeric order of ManKind, columns the order of kings. With the king on d4 a
    // queen has 64 - 1 - 8 = 55 squares, while a rook or bishop loses only four neighbours and has
    // 59.
    const std::array<std::array<int, 8>, MAN_KIND_COUNT> counts = {{
        {48, 48, 47, 47, 47, 48, 48, 48},
        {48, 48, 47, 45, 45, 47, 47, 46},
        {61, 60, 60, 57, 55, 61, 61, 60},
        {62, 61, 61, 59, 59, 62, 62, 61},
        {61, 60, 60, 59, 59, 61, 61, 60},
        {60, 58, 58, 55, 55, 60, 60, 58},
    }};
    for (int kind = 0; kind < MAN_KIND_COUNT; kind++) {
        for (std::size_t k = 0; k < kings.size(); k++)
            EXPECT_EQ(getSquareCount(ManKind(kind), kings[k]), counts[kind][k])
                << kind << formatSquare(kings[k]);
    }
}

// Men of one kind are interchangeable, so two queens give 699072, less than half of the 1500642
// for a queen and a rook.
TEST(Enumeration, TotalsCountEveryPlacement) {
    const struct {
        KingPairTable table;
        std::vector<ManKind> kinds;
        std::uint64_t total;
    } cases[] = {
        {PAWNS, {MAN_OTHER_PAWN}, 84012},
        {PAWNS, {MAN_PAWN}, 81664},
        {PAWNS, {MAN_KNIGHT}, 102748},
        {PAWNS, {MAN_BISHOP}, 106500},
        {PAWNS, {MAN_ROOK}, 105684},
        {PAWNS, {MAN_QUEEN}, 100212},
        {PAWNLESS, {MAN_KNIGHT}, 26282},
        {PAWNLESS, {MAN_BISHOP}, 27243},
        {PAWNLESS, {MAN_ROOK}, 27036},
        {PAWNLESS, {MAN_QUEEN}, 25635},
        {PAWNS, {MAN_OTHER_PAWN, MAN_OTHER_PAWN}, 1912372},
        {PAWNS, {MAN_PAWN, MAN_PAWN}, 1806671},
        {PAWNS, {MAN_ROOK, MAN_ROOK}, 3039726},
        {PAWNLESS, {MAN_QUEEN, MAN_ROOK}, 1500642},
        {PAWNLESS, {MAN_QUEEN, MAN_QUEEN}, 699072},
        {PAWNS, {MAN_OTHER_PAWN, MAN_OTHER_PAWN, MAN_OTHER_PAWN}, 28388716},
        {PAWNS, {MAN_PAWN, MAN_PAWN, MAN_PAWN}, 26061704},
        {PAWNS, {MAN_QUEEN, MAN_PAWN, MAN_PAWN}, 100347222},
        {PAWNS, {MAN_ROOK, MAN_ROOK, MAN_PAWN}, 137496696},
        {PAWNS, {MAN_QUEEN, MAN_ROOK, MAN_BISHOP}, 346191120},
        {PAWNLESS, {MAN_KNIGHT, MAN_KNIGHT, MAN_KNIGHT}, 13486227},
        {PAWNLESS, {MAN_QUEEN, MAN_ROOK, MAN_BISHOP}, 88558020},
    };
    for (const auto& c : cases) {
        const auto enumeration = getEnumeration(c.table, false, c.kinds);
        ASSERT_TRUE(enumeration) << c.total;
        EXPECT_EQ(enumeration->total, c.total);
    }
    // Folding along the diagonal swaps ranks and files, which a pawn's direction does not survive.
    EXPECT_EQ(getEnumeration(PAWNLESS, false, std::vector{MAN_PAWN}), std::nullopt);
    EXPECT_EQ(getEnumeration(PAWNS, false, std::vector{MAN_ROOK, MAN_QUEEN}),
              std::nullopt);  // not highest first
}

TEST(Enumeration, PlacementsAreNumberedWithoutRegardToSlotOrder) {
    // The knight on g8 beside the last pawnless king pair is the last placement of all.
    const auto knight = *getEnumeration(PAWNLESS, false, std::vector{MAN_KNIGHT});
    // Numbers start at 0, so the last is one below this material's total of 26282.
    EXPECT_EQ(enumerate(knight, D4, std::vector{G8}, H8), 26281);

    // Only men of the same kind trade places, because a slot's kind is fixed by its position in
    // kinds: the queen stays in slot 0 while the knights swap.
    const struct {
        std::vector<ManKind> kinds;
        std::vector<Square> men, reordered;
    } cases[] = {
        {{MAN_ROOK, MAN_ROOK}, {C5, H6}, {H6, C5}},
        {{MAN_QUEEN, MAN_KNIGHT, MAN_KNIGHT}, {A2, F3, B6}, {A2, B6, F3}},
        {{MAN_BISHOP, MAN_BISHOP, MAN_KNIGHT}, {F6, C2, E5}, {C2, F6, E5}},
        {{MAN_PAWN, MAN_PAWN, MAN_PAWN}, {B2, H5, D4}, {D4, B2, H5}},
    };
    for (const auto& c : cases) {
        const auto enumeration = *getEnumeration(PAWNS, false, c.kinds);
        const auto number = enumerate(enumeration, A1, c.men, H8);
        // The number is dereferenced next, so an empty one has to end the test here.
        ASSERT_TRUE(number) << formatSquare(c.men[0]);
        EXPECT_LT(*number, enumeration.total);
        EXPECT_EQ(enumerate(enumeration, A1, c.reordered, H8), number) << c.kinds.size();
    }

    // A flipped enumeration counts black pawns as the unflipped one counts the mirrored white ones.
    const auto flipped = *getEnumeration(PAWNS, true, std::vector{MAN_PAWN});
    const auto unflipped = *getEnumeration(PAWNS, false, std::vector{MAN_PAWN});
    // Mirroring turns rank r into 9 - r and keeps the file: c7 becomes c2, e4 becomes e5 and f2
    // becomes f7.
    EXPECT_EQ(enumerate(flipped, C7, std::vector{E4}, F2), enumerate(unflipped, C2, std::vector{E5}, F7));
}

}  // namespace
}  // namespace ostrelin
