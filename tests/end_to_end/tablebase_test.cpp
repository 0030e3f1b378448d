/*
 * Starts the program on folders of endgame tables, good, empty or damaged, and checks its exit
 * status along with its log or its output. An empty folder is only noted in the log and the status
 * stays 0, while a damaged file ends the program with 1 and a message on standard output.
 */
#include "end_to_end/process.h"
#include "tablebase/compressed_writer.h"

namespace ostrelin {
namespace {

struct TablebaseFiles : ProgramTest {
    void put(std::string_view name, std::string_view content) {
        std::filesystem::create_directories(directory.path / "tb");
        writeFile(directory.path / "tb" / name, content);
    }
};

TEST_P(TablebaseFiles, AreSetUpFromTheCommandLine) {
    std::filesystem::copy(getDataPath("tables/packed"), directory.path / "tb");
    EXPECT_EQ(start({"-e", "tb"}).finish().status, 0);
    EXPECT_EQ(readLog().find("###"), std::string::npos);

    // An empty path list is the working directory.
    std::filesystem::copy(getDataPath("tables/packed"), directory.path);
    EXPECT_EQ(start({"-e", ""}).finish().status, 0);
    EXPECT_EQ(readLog().find("###"), std::string::npos);

    std::filesystem::create_directory(directory.path / "none");
    EXPECT_EQ(start({"-e", "none"}).finish().status, 0);
    EXPECT_NE(readLog().find("### Error while looking for tablebases in none ###"), std::string::npos);
}

TEST_P(TablebaseFiles, ThatAreBrokenEndTheProgram) {
    const std::string plain = readFile(getDataPath("tables/plain/kpk.nbw"));
    const std::string packed = readFile(getDataPath("tables/packed/kpk.nbw.emd"));
    std::string badCrc = packed;
    // One flipped bit leaves the length as it was, so only the content can give the damage away.
    badCrc[85] ^= 1;
    std::string badSignature = packed;
    badSignature[3] ^= 1;
    std::string noBlocks = packed;
    patchHeader(noBlocks, 72, 0, 4);
    CompressedFile largeBlocks;
    // 2 to the power of 14 is the 16384 of the expected message.
    largeBlocks.blockBits = 14;
    largeBlocks.blocks = {{std::vector<std::uint8_t>(100), 100}};

    // The last number in the first two messages is the size found: a byte added to 81664 gives
    // 81665, a byte removed 81663. The '\0' is a char, so it does lengthen the string.
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"kpk.nbw", plain + '\0', "*** tb/kpk.nbw corrupted 81664 81664 81665\n"},
        {"kpk.nbw", plain.substr(1), "*** tb/kpk.nbw corrupted 81664 81664 81663\n"},
        {"kpk.nbw.emd", badCrc, "*** Unable to read tb/kpk.nbw.emd - file broken\n"},
        {"kpk.nbw.emd", noBlocks, "*** Unable to read tb/kpk.nbw.emd - file broken\n"},
        {"kpk.nbw.emd", packed.substr(0, 200), "*** Unable to read tb/kpk.nbw.emd - read error\n"},
        {"kpk.nbw.emd", packed.substr(0, 50), "*** Unable to read tb/kpk.nbw.emd - read error\n"},
        {"kpk.nbw.emd", badSignature, "*** Unable to read tb/kpk.nbw.emd - read error\n"},
        {"kpk.nbw.emd", writeCompressedFile(largeBlocks),
         "*** tb/kpk.nbw.emd: Unsupported block size 16384\n"},
    };
    for (const auto& [name, content, message] : cases) {
        // The file names differ between cases, so a file left from the case before could be found
        // as well.
        std::filesystem::remove_all(directory.path / "tb");
        put(name, content);
        const Process::Ending ending = start({"-e", "tb"}).finish();
        EXPECT_EQ(ending.status, 1) << message;
        // Nothing was read before, so this is all that the program wrote, and the message must
        // stand alone.
        EXPECT_EQ(ending.output, message);
    }
}

RUN_FOR_EACH_PROGRAM(TablebaseFiles);

}  // namespace
}  // namespace ostrelin
