#include "tablebase/probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <thread>

#include "board/fen.h"
#include "helpers.h"
#include "tablebase/registry.h"

namespace ostrelin {
namespace {

namespace fs = std::filesystem;

constexpr int KPK = 1, KRK = 4, KPKP = 6, KNKN = 8, KPPKP = 36, KBNKNN = 147, KPPKPP = 201, KBPKPP = 206,
              KRBKBN = 187, KRPKBN = 220;

// Writes bytes at an offset of a file, which is made when missing; what lies before stays a hole.
void writeAt(const fs::path& path, std::uint64_t offset, std::string_view bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0) << path;
    EXPECT_EQ(pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    close(file);
}

void makeFile(const fs::path& path, std::uint64_t size) {
    writeFile(path, "");
    fs::resize_file(path, size);
}

// A position as it is written, without the checks that keep impossible ones out of a game.
Position rawPosition(std::string_view fen) {
    Position position;
    EXPECT_TRUE(readFen(fen, position)) << fen;
    initializePosition(position);
    return position;
}

struct Tablebases : testing::Test {
    void TearDown() override { registerTablebases(std::nullopt); }

    int registerDirectory() { return initializeTablebases(directory.path.string()); }
    fs::path at(std::string_view name) const { return directory.path / name; }

    TemporaryDirectory directory;
};

TEST_F(Tablebases, GiveExactValuesFromPlainAndPackedFiles) {
    for (const char* tables : {"tables/plain", "tables/packed"}) {
        ASSERT_EQ(initializeTablebases(getDataPath(tables).string()), 0) << tables;
        EXPECT_TRUE(areTablebasesAvailable());
        for (const auto& row : readRows("table-probe.tsv"))
            EXPECT_EQ(probeTablebase(positionFrom(row[0])), std::stoi(row[1])) << tables << ' ' << row[0];
    }
}

TEST_F(Tablebases, AnswerNoValueWhereNoTableCanAnswer) {
    const std::string krk = "5R2/8/2k5/8/8/1K6/8/8 w - - 0 1";
    EXPECT_EQ(initializeTablebases(directory.path.string()), -1);
    EXPECT_FALSE(areTablebasesAvailable());
    EXPECT_EQ(probeTablebase(positionFrom(krk)), TABLEBASE_NO_VALUE);

    ASSERT_EQ(initializeTablebases(getDataPath("tables/plain").string()), 0);
    ASSERT_EQ(probeTablebase(positionFrom(krk)), 29981);
    for (const char* fen : {
             "8/8/8/8/8/1k6/1p6/1K1P4 w - - 0 1",    // no table of kpkp here
             "4k3/pppp4/8/8/8/8/PP6/4K3 w - - 0 1",  // more men than any table
             "8/8/8/8/8/8/8/kQQQK3 b - - 0 1",       // three queens
             "8/8/8/8/8/2kK4/8/R7 w - - 0 1",        // the kings side by side
             "8/8/8/8/8/8/8/kRK5 w - - 0 1",         // the rook touches the king it attacks
             "P7/8/8/8/8/8/8/k1K5 w - - 0 1",        // a pawn on the last rank
         })
        EXPECT_EQ(probeTablebase(rawPosition(fen)), TABLEBASE_NO_VALUE) << fen;
}

TEST_F(Tablebases, TurnStoredBytesIntoScores) {
    const struct {
        int stored;
        int score;
    } cases[] = {
        {0, 0},       {1, 29749},     {126, 29999},   {127, TABLEBASE_NO_VALUE},
        {-1, -29750}, {-126, -30000}, {-127, -29748}, {-128, 29747},
    };
    const Position position = positionFrom("5R2/8/2k5/8/8/1K6/8/8 w - - 0 1");
    for (const auto& [stored, score] : cases) {
        writeFile(at("krk.nbw"), std::string(27030, static_cast<char>(stored)));
        ASSERT_EQ(registerDirectory(), 0);
        EXPECT_EQ(probeTablebase(position), score) << stored;
    }
}

TEST_F(Tablebases, ReadTwoByteEntriesFromLargeSparseFiles) {
    // One table serves both sides to move: the black side reads the white file at its own index.
    const Position white = positionFrom("8/8/8/1p6/2P5/4K1p1/2P5/5k2 w - - 0 1");
    const Position black = positionFrom("6K1/2k5/8/4p3/PP6/6p1/8/8 b - - 0 1");
    constexpr std::uint64_t whiteIndex = 649564316, blackIndex = 367469804;
    const struct {
        const char* bytes;
        int score;
    } cases[] = {
        {"\xF6\x7F", 29983},               // a win in 9 moves
        {"\x02\x80", -30000},              // mated now
        {"\xFF\x7F", TABLEBASE_NO_VALUE},  // unknown
        {"\x00\x80", TABLEBASE_NO_VALUE},  // below every loss
        {"\x01\x00", TABLEBASE_NO_VALUE},  // a win so long that its score would be a loss
    };
    for (const auto& [bytes, score] : cases) {
        writeAt(at("kppkpp.nbw"), 2 * whiteIndex, std::string_view(bytes, 2));
        writeAt(at("kppkpp.nbw"), 2 * blackIndex, std::string_view(bytes, 2));
        ASSERT_EQ(registerDirectory(), 0);
        EXPECT_EQ(probeTablebase(white), score) << score;
        EXPECT_EQ(probeTablebase(black), score) << score;
    }

    // An entry beyond the end of a file that is not measured is unknown, and the file stays.
    writeAt(at("kppkpp.nbw"), 2 * blackIndex, "\xF6\x7F");
    fs::resize_file(at("kppkpp.nbw"), 2 * blackIndex + 2);
    ASSERT_EQ(registerDirectory(), 0);
    EXPECT_EQ(probeTablebase(white), TABLEBASE_NO_VALUE);
    EXPECT_TRUE(isTablebaseSideRegistered(KPPKPP, WHITE));
    EXPECT_EQ(probeTablebase(black), 29983);
}

TEST_F(Tablebases, ReadPartsOfSplitTablesAndFarOffsets) {
    // Parts hold 2^31 one-byte or 2^30 two-byte entries; earlier parts may be empty here, as only
    // whole tables of that size are never measured.
    makeFile(at("krbkbn.0.nbb"), 0);
    writeAt(at("krbkbn.1.nbb"), 3397634921 - (std::uint64_t{1} << 31), "\x03");
    makeFile(at("kbpkpp.0.nbw"), 0);
    writeAt(at("kbpkpp.1.nbw"), 2 * (2096807142 - (std::uint64_t{1} << 30)), "\xF6\x7F");
    writeAt(at("kbnknn.nbb"), 2171204588, "\xFD");
    writeAt(at("krbkbn.1.nbb"), 5 * 8192 + 7, "\x2A");
    ASSERT_EQ(registerDirectory(), 0);

    const struct {
        const char* fen;
        int score;
    } cases[] = {
        {"8/5k2/5b2/8/4B3/n7/R7/4K3 b - - 0 1", 29753},    // part 1 of one-byte entries
        {"8/6k1/8/8/K7/4ppP1/2B5/8 w - - 0 1", 29983},     // part 1 of two-byte entries
        {"8/8/7n/8/2k5/8/1n4N1/1K3B2 b - - 0 1", -29754},  // beyond 2^31 bytes of one file
    };
    for (const auto& [fen, score] : cases) EXPECT_EQ(probeTablebase(positionFrom(fen)), score) << fen;
    EXPECT_EQ(getCachedByte(KRBKBN, BLACK, (1U << 18) + 5, 7), 42);
    EXPECT_EQ(getCachedByte(KRBKBN, BLACK, (1U << 18) + 5, 8), 0);
}

TEST_F(Tablebases, ReadOneTableForBothColoursOfASymmetricMaterial) {
    // kpkp keeps both sides to move, and every position is read with the colours exchanged: white to
    // move from the black side's file.
    makeFile(at("kpkp.nbb"), 3863492);
    writeAt(at("kpkp.nbb"), 468654, "\x05");
    ASSERT_EQ(registerDirectory(), 0);
    EXPECT_EQ(probeTablebase(positionFrom("8/8/3P3k/2p5/8/8/8/3K4 w - - 0 1")), 29757);
    // An en-passant square that no white pawn can take changes nothing.
    EXPECT_EQ(probeTablebase(positionFrom("8/8/3P3k/2p5/8/8/8/3K4 w - c6 0 1")), 29757);
    // Black to move needs the missing white side's file.
    EXPECT_EQ(probeTablebase(positionFrom("8/8/6k1/p7/8/4P3/K7/8 b - - 0 1")), TABLEBASE_NO_VALUE);
}

struct Registration {
    std::vector<std::string> files;  // copies of the three-men tables under these names
    std::string pathList;
    int id;
    Color side;
    int part;
    std::string registered;  // the name under which the file was registered, empty for none
    int men;
};

TEST_F(Tablebases, FindFilesThroughThePathListUnderTheirNames) {
    const std::string plain = readFile(getDataPath("tables/plain/krk.nbw"));
    const std::string packed = readFile(getDataPath("tables/packed/kpk.nbw.emd"));
    const Registration cases[] = {
        {{"a/krk.nbw", "b/krk.nbw"}, "a:b", KRK, WHITE, 0, "a/krk.nbw", 3},
        {{"b/krk.nbw"}, "a,b", KRK, WHITE, 0, "b/krk.nbw", 3},
        {{"b/krk.nbw"}, "a/;b/", KRK, WHITE, 0, "b/krk.nbw", 3},
        {{"a/knkn.nbb"}, "a", KNKN, BLACK, 0, "", 0},
        {{"a/kpk_nbw_emd"}, "a", KPK, WHITE, 0, "a/kpk_nbw_emd", 3},
        {{"a/kpk_nbw.emd"}, "a", KPK, WHITE, 0, "a/kpk_nbw.emd", 3},
        {{"a/kpknbw.emd"}, "a", KPK, WHITE, 0, "a/kpknbw.emd", 3},
        {{"a/kppkppnbw.emd"}, "a", KPPKPP, WHITE, 0, "", 0},
        {{"a/krpkbn.0.nbw", "a/krpkbn.1.nbw", "b/krpkbn.2.nbw"},
         "a:b",
         KRPKBN,
         WHITE,
         2,
         "b/krpkbn.2.nbw",
         6},
        {{"a/krpkbn.0.nbw", "a/krpkbn.2.nbw"}, "a:b", KRPKBN, WHITE, 2, "", 6},
        {{"a/krpkbn.0.nbw", "a/krpkbn.2.nbw"}, "a:b", KRPKBN, WHITE, 0, "a/krpkbn.0.nbw", 6},
        {{"a/kppkp.nbw"}, "a", KPPKP, WHITE, 0, "a/kppkp.nbw", 5},
    };
    for (const Registration& test : cases) {
        const TemporaryDirectory root;
        fs::create_directory(root.path / "a");
        fs::create_directory(root.path / "b");
        for (const std::string& name : test.files) {
            if (name.find("kpk") != std::string::npos)
                writeFile(root.path / name, packed);
            else if (name.find("kppkp.") != std::string::npos)
                makeFile(root.path / name, 84219361);
            else
                writeFile(root.path / name, name.find("krk") != std::string::npos ? plain : "");
        }
        // Directories are named from the temporary root, which does not change the names built.
        std::string pathList;
        for (const char character : test.pathList)
            pathList += std::isalpha(character) ? (root.path / std::string(1, character)).string()
                                                : std::string(1, character);
        EXPECT_EQ(registerTablebases(pathList), test.men) << test.pathList << ' ' << test.files[0];
        const std::string_view name = getTableSide(test.id, test.side).parts[test.part].fileName;
        const std::string expected = test.registered.empty() ? "" : (root.path / test.registered).string();
        EXPECT_EQ(name, expected) << test.pathList << ' ' << test.files[0];
    }
}

TEST_F(Tablebases, KeepPackedFilesApartFromPlainOnes) {
    fs::copy(getDataPath("tables/packed/kpk.nbw.emd"), at("kpk.nbw.emd"));
    fs::copy(getDataPath("tables/plain/krk.nbw"), at("krk.nbw"));
    ASSERT_EQ(registerDirectory(), 0);
    EXPECT_TRUE(getTableSide(KPK, WHITE).parts[0].decodeInfo);
    EXPECT_FALSE(getTableSide(KRK, WHITE).parts[0].decodeInfo);
    EXPECT_NE(getDecodeBlock(), nullptr);
}

// A plain kpkp table whose bytes tell their block and how often the file was written.
struct CachedBlocks : Tablebases {
    void SetUp() override {
        writeGeneration(0);
        ASSERT_EQ(registerDirectory(), 0);
    }
    void writeGeneration(int generation) {
        std::string bytes(3863492, 0);
        for (std::size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<char>(index / 8192 % 50 + 50 * generation);
        writeFile(at("kpkp.nbw"), bytes);
    }
    static int generationOf(std::uint32_t block) {
        return (getCachedByte(KPKP, WHITE, block, 100) - block % 50) / 50;
    }
};

TEST_F(CachedBlocks, KeepWhatWasReadUntilTheLeastRecentlyUsedMustGo) {
    ASSERT_EQ(setTablebaseCacheSize(1), 0);
    ASSERT_EQ(getCacheBlockCount(), 126U);
    for (std::uint32_t block = 0; block < 126; ++block) ASSERT_EQ(generationOf(block), 0) << block;
    EXPECT_EQ(generationOf(0), 0);  // block 0 is now the newest, block 1 the oldest
    writeGeneration(1);
    EXPECT_EQ(generationOf(126), 1);
    EXPECT_EQ(generationOf(0), 0);
    EXPECT_EQ(generationOf(32), 0);  // shares block 0's chain
    EXPECT_EQ(generationOf(1), 1);
    EXPECT_EQ(generationOf(2), 1);  // block 1 pushed out the oldest, which was block 2
    EXPECT_EQ(generationOf(64), 0);
}

TEST_F(CachedBlocks, GoWithEveryResize) {
    EXPECT_EQ(generationOf(7), 0);
    writeGeneration(1);
    EXPECT_EQ(generationOf(7), 0);
    ASSERT_EQ(setTablebaseCacheSize(4), 0);
    EXPECT_EQ(getCacheBlockCount(), 506U);
    EXPECT_EQ(generationOf(7), 1);

    EXPECT_EQ(setTablebaseCacheSize(0), -2);
    EXPECT_EQ(getCacheBlockCount(), 0U);
    EXPECT_EQ(readTablebaseValue(KPKP, WHITE, 7), TABLEBASE_BROKEN);
}

TEST_F(Tablebases, ForgetAFileThatCannotBeRead) {
    // The entry of this position lies in the last block of the file.
    const Position position = positionFrom("8/8/8/1k6/4K3/3R4/8/8 w - - 0 1");
    fs::copy(getDataPath("tables/plain/krk.nbw"), at("krk.nbw"));
    ASSERT_EQ(registerDirectory(), 0);
    ASSERT_EQ(probeTablebase(position), 29983);
    ASSERT_EQ(registerDirectory(), 0);
    fs::remove(at("krk.nbw"));
    EXPECT_EQ(probeTablebase(position), TABLEBASE_NO_VALUE);
    EXPECT_FALSE(isTablebaseSideRegistered(KRK, WHITE));

    const std::string packed = readFile(getDataPath("tables/packed/krk.nbw.emd"));
    writeFile(at("krk.nbw.emd"), packed.substr(0, packed.size() - 100));
    ASSERT_EQ(registerDirectory(), 0);
    EXPECT_EQ(probeTablebase(position), TABLEBASE_NO_VALUE);
    EXPECT_FALSE(isTablebaseSideRegistered(KRK, WHITE));
}

TEST_F(Tablebases, ReadNothingBeyondTheEntriesOfASide) {
    fs::copy(getDataPath("tables/plain/krk.nbw"), at("krk.nbw"));
    ASSERT_EQ(registerDirectory(), 0);
    EXPECT_NE(readTablebaseValue(KRK, WHITE, 27029), TABLEBASE_BROKEN);
    EXPECT_EQ(readTablebaseValue(KRK, WHITE, 27030), TABLEBASE_BROKEN);
    EXPECT_TRUE(isTablebaseSideRegistered(KRK, WHITE));
    EXPECT_EQ(probeTablebase(positionFrom("5R2/8/2k5/8/8/1K6/8/8 w - - 0 1")), 29981);
}

TEST_F(Tablebases, AnswerManyThreadsAtOnce) {
    ASSERT_EQ(initializeTablebases(getDataPath("tables/packed").string()), 0);
    ASSERT_EQ(setTablebaseCacheSize(1), 0);
    const auto rows = readRows("table-probe.tsv");
    std::vector<std::thread> threads;
    std::array<int, 4> wrong{};
    for (int& mistakes : wrong)
        threads.emplace_back([&rows, &mistakes] {
            for (int round = 0; round < 20; ++round)
                for (const auto& row : rows)
                    mistakes += probeTablebase(positionFrom(row[0])) != std::stoi(row[1]);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, (std::array<int, 4>{}));
}

}  // namespace
}  // namespace ostrelin
