#include <gtest/gtest.h>

#include "evaluation/kpk_bitbase.h"
#include "helpers.h"

namespace ostrelin {
namespace {

int getEntry(std::uint32_t entry) {
    return static_cast<int>(kpkBitbase[entry / 32] >> 2 * (entry % 32) & 3);
}

// The table as a whole: the 64-bit FNV-1a of its little-endian bytes, and how many entries say that the
// side to move wins or loses, over all entries and over those with a single pawn.
TEST(KpkBitbase, TableHasTheKnownDigest) {
    std::uint64_t digest = 0xCBF29CE484222325;
    for (std::uint64_t word : kpkBitbase)
        for (int byte = 0; byte < 8; ++byte) digest = (digest ^ (word >> 8 * byte & 0xFF)) * 0x100000001B3;
    EXPECT_EQ(digest, 0xDE5DBFAE4F6F1148);

    std::array<int, 4> counts{};
    std::array<int, 4> singlePawnCounts{};
    for (std::uint32_t entry = 0; entry < 32 * KPK_BITBASE_WORDS; ++entry) {
        const int value = getEntry(entry);
        ++counts[value];
        const bool ourPawnMissing = A2 + entry / 2048 % 49 == KPK_NO_PAWN;
        const bool theirPawnMissing = A2 + entry / 100352 == KPK_NO_PAWN;
        if (ourPawnMissing != theirPawnMissing) ++singlePawnCounts[value];
    }
    EXPECT_EQ(counts[KPK_WIN], 1668994);
    EXPECT_EQ(counts[KPK_LOSS], 917787);
    EXPECT_EQ(counts[3], 0);
    EXPECT_EQ(singlePawnCounts[KPK_WIN], 62480);
    EXPECT_EQ(singlePawnCounts[KPK_LOSS], 48802);
}

TEST(KpkBitbase, ProbesFromTheSideToMove) {
    const struct {
        const char* fen;
        int value;
    } cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 800},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -800},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 800},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 0},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0},
        {"k7/8/8/8/8/8/P7/K7 b - - 0 1", 0},
        // Both pawns promote, and black's new queen holds the draw.
        {"8/6P1/8/8/6K1/8/k1p5/8 w - - 0 1", 0},
        // The same with colours exchanged and the board turned over.
        {"8/K1P5/8/6k1/8/8/6p1/8 b - - 0 1", 0},
        // Black's pawn is faster: it promotes with check.
        {"8/8/8/8/8/1P6/5pk1/K7 b - - 0 1", 800},
        // After b2-b4 black takes en passant: the double step does not win, and with the white king
        // far away black's pawn queens first.
        {"8/8/8/8/p7/K7/1P6/k7 w - - 0 1", 0},
        {"8/8/8/3K4/p7/8/1P6/k7 w - - 0 1", -800},
    };
    for (const auto& [fen, value] : cases) {
        const Position position = positionFrom(fen);
        ASSERT_TRUE(isKpkpCandidate(position)) << fen;
        EXPECT_EQ(probeKpkBitbase(position), value) << fen;
    }
}

TEST(KpkBitbase, ConsultedOnlyWithKingsAndAPawnEachAtMost) {
    const struct {
        const char* fen;
        bool candidate;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},      {"4k3/4p3/8/8/8/8/4P3/4K3 b - - 0 1", true},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", false}, {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", false},  {"4kq2/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    for (const auto& [fen, candidate] : cases)
        EXPECT_EQ(isKpkpCandidate(positionFrom(fen)), candidate) << fen;
}

// The side to move plays up the board with its king on files a to d; a missing pawn stays missing.
TEST(KpkBitbase, NormalisesTheSquares) {
    const struct {
        const char* fen;
        Square ourKing, theirKing, ourPawn, theirPawn;
    } cases[] = {
        {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", D6, D8, D5, KPK_NO_PAWN},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", D6, D8, D5, KPK_NO_PAWN},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", D1, D3, KPK_NO_PAWN, D4},
        {"8/7k/8/8/8/p7/8/K7 b - - 0 1", A2, H8, H6, KPK_NO_PAWN},
        {"8/6P1/8/8/6K1/8/k1p5/8 w - - 0 1", B4, H2, B7, F2},
    };
    for (const auto& [fen, ourKing, theirKing, ourPawn, theirPawn] : cases)
        EXPECT_EQ(getKpkBitbaseIndex(positionFrom(fen)),
                  getKpkBitbaseBitIndex(ourKing, theirKing, ourPawn, theirPawn))
            << fen;
}

}  // namespace
}  // namespace ostrelin
