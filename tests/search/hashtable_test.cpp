/*
 * Checks the transposition table: how its size is chosen, how a result is packed, which entry a
 * new result may overwrite, and how mate scores are shifted on the way in and out. The table tests
 * share a fixture that builds a new seven-entry table for each test, small enough to work out by
 * hand where a key lands. They store through storeHashentry, read back through getHashentry, and
 * look into the raw entries where the position matters. Ageing depends on order: incrementDate
 * makes earlier entries old, and a lookup makes the entry it finds current again.
 */
#include <gtest/gtest.h>

#include "search/hashtable.h"

namespace ostrelin {
namespace {

// Four buckets of four are plenty to see who replaces whom.
struct SmallTable : testing::Test {
    // The size is an exponent, so 2 gives 2^2 starting places, and the low two bits of a key
    // choose among them: 0x11 starts at entry 1, 0x100 at entry 0.
    void SetUp() override { ASSERT_TRUE(resizeHashtable(table, 2)); }

    // A miss fails the test but still yields a default HashData, so the checks that follow never
    // read an empty optional.
    HashData probe(std::uint64_t key) {
        const auto entry = getHashentry(table, key);
        EXPECT_TRUE(entry) << key;
        return entry.value_or(HashData{});
    }

    Hashtable table;
};

constexpr Move e2e4 = getPackedMoveFromTo(E2, E4);
constexpr Move d2d4 = getPackedMoveFromTo(D2, D4);

// The pairs follow from 16 bytes an entry: 1 MB holds 2^16 of them, and 24 MB stays at 2^20
// because 2^21 would need 32 MB. The three entries added past the power of two are not counted.
TEST(HashtableSize, IsTheLargestPowerOfTwoThatFits) {
    const std::array<std::pair<int, int>, 7> cases = {
        {{0, 0}, {1, 16}, {8, 19}, {16, 20}, {24, 20}, {4095, 27}, {4096, 28}}};
    for (const auto& [megabytes, exponent] : cases)
        EXPECT_EQ(getHashtableExponent(megabytes), exponent) << megabytes;
}

// A bucket may start at any of the first four entries and runs on for four, so buckets overlap and
// the last one needs three entries more. An empty entry holds the packed default HashData, which
// is not zero.
TEST_F(SmallTable, IsClearedToTheEmptyPattern) {
    EXPECT_EQ(table.tableSize, 4U + 3U);
    EXPECT_EQ(constructHashentryData({}), 0x0000064080807530U);
    for (int index = 0; index < 7; ++index) EXPECT_EQ(table.table[index].data, 0x0000064080807530U) << index;
    EXPECT_FALSE(getHashentry(table, 5));
}

TEST_F(SmallTable, FirstStoreTakesTheFirstEntryOfTheBucket) {
    EXPECT_TRUE(storeHashentry(table, 0x11, 7, 3, e2e4, HASHVALUE_EXACT));
    // The key is stored combined with the data by exclusive or, so it has to be combined again
    // before it can be compared.
    EXPECT_EQ(table.table[1].key ^ table.table[1].data, 0x11U);
    const HashData data = probe(0x11);
    EXPECT_EQ(data.value, 7);
    EXPECT_EQ(data.draft, 3);
    EXPECT_EQ(data.moveDraft, 3);
    EXPECT_EQ(data.bestMove, e2e4);
    EXPECT_EQ(data.flag, HASHVALUE_EXACT);
}

TEST_F(SmallTable, ShallowerResultsReplaceOnlyBetterBounds) {
    struct Case {
        int value;
        HashFlag flag;
        int expectedValue;
    };
    const Case cases[] = {
        {40, HASHVALUE_EXACT, 50},        // a shallower exact value is ignored
        {60, HASHVALUE_UPPER_LIMIT, 50},  // a weaker upper bound too
        {40, HASHVALUE_UPPER_LIMIT, 40},  // a tighter one is taken
        {60, HASHVALUE_LOWER_LIMIT, 60}, {40, HASHVALUE_LOWER_LIMIT, 50},
    };
    for (const auto& [value, flag, expectedValue] : cases) {
        // Each case needs the exact 50 at draft 6 back in place, since an accepted bound changes
        // the entry.
        resetHashtable(table);
        storeHashentry(table, 0x22, 50, 6, e2e4, HASHVALUE_EXACT);
        EXPECT_FALSE(storeHashentry(table, 0x22, value, 4, NO_MOVE, flag));
        EXPECT_EQ(probe(0x22).value, expectedValue) << value << ' ' << flag;
    }
}

// A move keeps the draft of the search that found it: after the second store the value comes from
// draft 5 but the move still from draft 2.
TEST_F(SmallTable, StoreWithoutMoveKeepsTheOldMove) {
    storeHashentry(table, 0x33, 10, 2, e2e4, HASHVALUE_LOWER_LIMIT);
    storeHashentry(table, 0x33, 20, 5, NO_MOVE, HASHVALUE_LOWER_LIMIT);
    HashData data = probe(0x33);
    EXPECT_EQ(data.value, 20);
    EXPECT_EQ(data.bestMove, e2e4);
    EXPECT_EQ(data.moveDraft, 2);

    storeHashentry(table, 0x33, 30, 6, d2d4, HASHVALUE_LOWER_LIMIT);
    data = probe(0x33);
    EXPECT_EQ(data.bestMove, d2d4);
    EXPECT_EQ(data.moveDraft, 6);
}

TEST_F(SmallTable, OldEntriesAreReplacedFirst) {
    // These keys all have their bucket at index 0.
    constexpr std::array<std::uint64_t, 5> keys = {0x100, 0x200, 0x300, 0x400, 0x500};
    storeHashentry(table, keys[0], 1, 5, NO_MOVE, HASHVALUE_EXACT);
    incrementDate(table);
    EXPECT_EQ(probe(keys[0]).date, 1);  // re-dated, and so protected

    // The empty entries are of the older date now.
    for (int index = 1; index < 4; ++index) {
        EXPECT_TRUE(storeHashentry(table, keys[index], 1, 1, NO_MOVE, HASHVALUE_EXACT)) << index;
        EXPECT_EQ(table.table[index].key ^ table.table[index].data, keys[index]) << index;
    }

    // With all four entries of today, the first of the bucket goes.
    EXPECT_FALSE(storeHashentry(table, keys[4], 1, 9, NO_MOVE, HASHVALUE_EXACT));
    // Among entries of the same date depth gives no protection: the key stored at draft 5 is lost
    // while those at draft 1 stay.
    EXPECT_FALSE(getHashentry(table, keys[0]));
    for (int index = 1; index < 5; ++index) EXPECT_TRUE(getHashentry(table, keys[index])) << index;
}

// Empty entries carry the table's first date too, so none counts as old and the three free ones
// are passed over until the date moves on.
TEST_F(SmallTable, InAFreshTableEveryStoreOfABucketLandsOnItsFirstEntry) {
    EXPECT_TRUE(storeHashentry(table, 0x100, 1, 5, NO_MOVE, HASHVALUE_EXACT));
    EXPECT_FALSE(storeHashentry(table, 0x200, 1, 5, NO_MOVE, HASHVALUE_EXACT));
    EXPECT_FALSE(getHashentry(table, 0x100));
}

TEST_F(SmallTable, DateWrapsAfterSixteenSearches) {
    storeHashentry(table, 0x80, 1, 5, NO_MOVE, HASHVALUE_EXACT);
    for (int search = 0; search < 16; ++search) incrementDate(table);
    EXPECT_EQ(table.date, 0);
    EXPECT_FALSE(storeHashentry(table, 0x80, 2, 6, NO_MOVE, HASHVALUE_EXACT));
}

// Mate scores count plies from the root, but a table entry can be reached at another depth.
// Storing adds the ply to a winning score, 29995 + 3 = 29998, and reading takes off the reader's
// ply, 29998 - 5 = 29993; losing scores move the other way. Scores such as 29899 are no mates and
// pass unchanged.
TEST(MateAdjustment, CountsMatesFromThePositionInTheTable) {
    EXPECT_EQ(calculateStoredValue(29995, 3), 29998);
    EXPECT_EQ(calculateEffectiveValue(29998, 5), 29993);
    EXPECT_EQ(calculateStoredValue(-29990, 4), -29994);
    EXPECT_EQ(calculateEffectiveValue(-29994, 2), -29992);
    EXPECT_EQ(calculateStoredValue(29899, 7), 29899);
    EXPECT_EQ(calculateEffectiveValue(-29899, 7), -29899);
}

}  // namespace
}  // namespace ostrelin
