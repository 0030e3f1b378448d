/*
 * Checks the catalogue of endgame classes: the fixed descriptor of each id, how many files a side
 * is split into, and the way from material to an id. Names and lookups share one form, ten counts
 * with pawn, knight, bishop, rook and queen of the first side and then of the second.
 */
#include <gtest/gtest.h>

#include "tablebase/classes.h"

namespace ostrelin {
namespace {

// Entry counts are kept for each side to move and can differ, as for kpk. Several exceed 2^32, so
// they need 64 bits.
TEST(TablebaseClasses, DescriptorsHoldNameFlagsAndEntryCounts) {
    const struct {
        int id;
        std::string_view name;
        int flags;
        std::uint64_t white, black;
    } cases[] = {
        {1, "kpk", 0, 81664, 84012},
        {4, "krk", 0, 27030, 28644},
        {6, "kpkp", 0, 3863492, 3863492},
        {8, "knkn", 1, 1603202, 1603202},
        {36, "kppkp", 0, 84219361, 89391280},
        {147, "kbnknn", 0, 2744597400, 2602976160},
        {180, "kbnkbn", 1, 5489194800, 5489194800},
        {201, "kppkpp", 3, 1917741812, 1917741812},
        {210, "kbnkpp", 6, 6838255224, 6395615340},
        {230, "krbkrp", 4, 17652988800, 16919868906},
        {400, "kbnpkb", 4, 16186823401, 18096480000},
        {426, "kpppkq", 2, 1537640536, 1733232160},
    };
    for (const auto& c : cases) {
        const TablebaseDescriptor& descriptor = getTablebaseDescriptor(c.id);
        EXPECT_EQ(descriptor.id, c.id);
        EXPECT_EQ(descriptor.name, c.name) << c.id;
        EXPECT_EQ(descriptor.flags, c.flags) << c.name;
        EXPECT_EQ(descriptor.entries[WHITE], c.white) << c.name;
        EXPECT_EQ(descriptor.entries[BLACK], c.black) << c.name;
    }
}

// The number of parts is rounded up: 17652988800 / 2^31 is about 8.2 and gives 9, and 6838255224 /
// 2^30 is about 6.4 and gives 7. Size alone does not split a class; those split here have 4 among
// their flags.
TEST(TablebaseClasses, SplitSidesHaveOnePartPerFullFile) {
    const struct {
        int id;
        Color side;
        int parts;
    } cases[] = {
        {1, WHITE, 1},   {147, WHITE, 1},  // kbnknn: more than 2^31 entries, yet one file
        {230, WHITE, 9},                   // krbkrp: 8-bit entries, 2^31 to a part
        {230, BLACK, 8}, {210, WHITE, 7},  // kbnkpp: 16-bit entries, 2^30 to a part
        {201, BLACK, 1},                   // kppkpp: 16-bit, unsplit
    };
    for (const auto& c : cases)
        EXPECT_EQ(getNumberOfParts(getTablebaseDescriptor(c.id), c.side), c.parts) << c.id << ' ' << c.side;
}

// The sign of the result tells how the table must be read: a negative id means with the colours
// exchanged, and 0 that no table was found. The tree has to be initialized before classes are
// entered, and material beyond its range gives 0 as well.
TEST(TablebaseClasses, TheTreeFindsEnteredClassesByMaterial) {
    initTableIdTree();
    for (const int id : {4, 6, 8}) ASSERT_TRUE(enterTableIdInTree(getTablebaseDescriptor(id)));
    const struct {
        MaterialCounts counts;
        int id;
    } cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 4},   // krk
        {{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, -4},  // krk with the colours exchanged
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, -6},  // kpkp: both sides are read exchanged
        {{0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, 8},   // knkn
        {{0, 0, 0, 0, 3, 0, 0, 0, 0, 1}, 0},   // kqqqkq, never entered
        {{2, 0, 0, 1, 0, 1, 0, 0, 1, 0}, 0},   // five men besides the kings
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},   // more pawns than any root
    };
    for (const auto& c : cases) EXPECT_EQ(lookupTableId(c.counts), c.id) << c.id;
    // Storing material the tree has no place for is reported by the result, not ignored silently.
    EXPECT_FALSE(storeTableId(1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
}

// Each side begins at its k, so in "kkrr" the first side is bare and both rooks go to the second,
// at index 8. The letter x is counted as a pawn and not refused.
TEST(TablebaseClasses, NamesCountTheMenOfEachSide) {
    EXPECT_EQ(parseTableName("kqrbnpkp"), (MaterialCounts{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(parseTableName("kkrr"), (MaterialCounts{0, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
    EXPECT_EQ(parseTableName("kxk"), parseTableName("kpk"));
}

}  // namespace
}  // namespace ostrelin
