/*
 * Checks the decoder from its parts up to whole files: the checksum, the Huffman tables, the code
 * lengths, then opening a file and unpacking its blocks. Most inputs are built in memory by the
 * compressed writer, written to a temporary directory and opened from there, while one test
 * compares packed tables with their plain counterparts. Expected bytes come from a simple unpacker
 * that works on the same tokens that were packed. Refusals are mostly compared by their exact
 * result number, so a test notices when a different check fires first.
 */
#include "tablebase/decoder.h"

#include <gtest/gtest.h>

#include "helpers.h"
#include "support/file.h"
#include "tablebase/compressed_writer.h"

namespace ostrelin {
namespace {

// The span points into the text, which must outlive it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The file stays open beside the decoded header, because the blocks are read from it only later.
struct OpenedFile {
    DecodeResult result = 0;
    HeapObject<DecodeInfo> info;
    File file;
};

// Writes the same name each time, so a second call in one directory replaces the first file. A
// refusal is left in result for the caller to judge.
OpenedFile openBytes(const TemporaryDirectory& directory, std::string_view content) {
    const auto path = directory.path / "table.emd";
    writeFile(path, content);
    OpenedFile opened;
    opened.file = openFile(path, "rb");
    opened.result = openCompressedFile(opened.info, opened.file.get());
    return opened;
}

// Decodes every block of an opened file.
struct Decoded {
    // When this is not 0, bytes holds just the blocks before the one that failed.
    DecodeResult result = 0;
    std::vector<std::uint8_t> bytes;
};

Decoded decodeAll(OpenedFile& opened) {
    Decoded decoded;
    DecodeBlock block;
    // The slack is room behind the block that the decoder asks for; it is never part of the
    // result, as only rawSize bytes are copied out below.
    std::vector<std::uint8_t> output(COMPRESSED_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    initDecodeBlock(block, output);
    for (int index = 0; index < opened.info->blockCount; ++index) {
        decoded.result = readCompressedBlock(block, *opened.info, opened.file.get(), index);
        if (decoded.result == 0) decoded.result = decodeBlockTo(block, *opened.info, block.rawSize);
        if (decoded.result != 0) return decoded;
        // One output buffer serves every block, so its bytes must be saved before the next block
        // is read.
        decoded.bytes.insert(decoded.bytes.end(), output.begin(), output.begin() + block.rawSize);
    }
    return decoded;
}

std::vector<int> decodeSymbols(std::span<const int> lengths, const BitWriter& stream, int count) {
    std::vector<std::int16_t> table(SYMBOL_TABLE_SIZE);
    // An expectation and not an assertion, since GoogleTest's ASSERT macros can't be used in a
    // function that returns a value. The decoding below goes on even if the table was refused.
    EXPECT_EQ(buildHuffmanTable(table, lengths, 13), 0);
    BitReader reader;
    startBitReader(reader, stream.bytes);
    std::vector<int> symbols;
    for (int index = 0; index < count; ++index) symbols.push_back(decodeSymbol(reader, table, 13));
    return symbols;
}

TEST(Decoder, ChecksumHasItsOwnTable) {
    // The usual CRC-32 of abc is 0x352441C2, and without the final complement 0xCADBBE3D. The
    // value here is neither, so a library routine can't stand in for computeCrc.
    EXPECT_EQ(computeCrc(bytesOf("abc")), 0xCADBBEC2);
    // The explicit length is needed: a view made from the bare literal would end at the zero byte
    // and be empty.
    EXPECT_EQ(computeCrc(bytesOf(std::string_view("\0", 1))), 0x2D02EF8D);
    EXPECT_EQ(computeCrc(bytesOf("\xff")), 0U);
}

// A code is complete when the sum of 2^-length over its symbols is 1. Lengths 1, 2, 2 give 1/2 +
// 1/4 + 1/4 = 1 and pass; 1, 2 give 3/4 and 1, 1, 1 give 3/2, and both are refused. Length 32 is
// refused for itself. Two incomplete codes are allowed: one without symbols, and one with a lone
// symbol of length 1, though not of length 2.
TEST(Decoder, RefusesCodesThatAreNotCompletePrefixCodes) {
    const struct {
        std::vector<int> lengths;
        DecodeResult result;
    } cases[] = {
        {{1, 32}, 78854},      {{0, 2, 0}, 81414}, {{1, 1, 1}, 84998}, {{1, 2}, 84998},
        {{1, 1, 1, 1}, 86022}, {{0, 1, 0}, 0},     {{0, 0}, 0},        {{1, 2, 2}, 0},
    };
    for (const auto& [lengths, result] : cases) {
        std::vector<std::int16_t> table(SYMBOL_TABLE_SIZE);
        EXPECT_EQ(buildHuffmanTable(table, lengths, 13), result) << testing::PrintToString(lengths);
    }
}

TEST(Decoder, DecodesCanonicalCodesShortAndLong) {
    BitWriter stream;
    // Under lengths 1, 2, 2 the codes are 0, 10 and 11, so these six bits spell the symbols 0, 1,
    // 2, 0.
    stream.put(0b0'10'11'0, 6);
    EXPECT_EQ(decodeSymbols(std::vector{1, 2, 2}, stream, 4), (std::vector{0, 1, 2, 0}));

    // Lengths 1, 2, ..., 20, 20: the last codes lie deep behind the first level.
    std::vector<int> chain(21);
    for (int symbol = 0; symbol < 21; ++symbol) chain[symbol] = std::min(symbol + 1, 20);
    const auto codes = getCanonicalCodes(chain);
    BitWriter deep;
    // Symbol 12 has 13 bits, as many as the table is built with, while 13 has 14 and needs a
    // further step. Mixing both kinds shows that the reader stands at the right bit after each.
    for (const int symbol : {20, 13, 19, 0, 12, 14}) deep.put(codes[symbol], chain[symbol]);
    EXPECT_EQ(decodeSymbols(chain, deep, 6), (std::vector{20, 13, 19, 0, 12, 14}));

    // A lone symbol and an empty code take no bits.
    const BitWriter ones = [] {
        BitWriter writer;
        writer.put(0xFFFFFFFF, 32);
        return writer;
    }();
    // The canonical code of a lone symbol would be 0, so a stream of ones shows that its bits are
    // not compared.
    EXPECT_EQ(decodeSymbols(std::vector{0, 0, 1}, ones, 3), (std::vector{2, 2, 2}));
    EXPECT_EQ(decodeSymbols(std::vector{0, 0, 0}, ones, 2), (std::vector{0, 0}));
}

TEST(Decoder, ReadsCodeLengthsBackAndRefusesRunsPastTheEnd) {
    // A hundred lengths take the short layout. The 95 zeros between symbols 3 and 99 are split
    // there into five runs of 16 and one of 15.
    std::vector<int> small(100, 0);
    small[3] = 7;
    small[99] = 31;
    std::vector<int> large(1024, 0);
    // The entries lie 37 apart, which leaves runs of 36 zeros: long enough for a run symbol with
    // an extra bit.
    for (int symbol = 0; symbol < 1024; symbol += 37) large[symbol] = symbol % 31 + 1;
    large[1023] = 5;  // after a run of more than 33 zeros
    for (const std::vector<int>& lengths : {small, large}) {
        BitWriter writer;
        writeCodeLengths(writer, lengths);
        // Filled with -1, which is no length, so that an entry the reader skips shows up in the
        // comparison.
        std::vector<int> read(lengths.size(), -1);
        BitReader reader;
        startBitReader(reader, writer.bytes);
        EXPECT_EQ(readCodeLengths(reader, read), 0);
        EXPECT_EQ(read, lengths);
        // A stream cut short runs past its end.
        startBitReader(reader, std::span(writer.bytes).first(writer.bytes.size() - 2));
        EXPECT_EQ(getDecodeErrorKind(readCodeLengths(reader, read)), DECODE_BROKEN_DATA) << lengths.size();
    }

    // A first bit 1 says that no symbol has a code.
    BitWriter empty;
    empty.put(1, 1);
    // Starts with a length other than 0, so that the reader has to clear the entries itself.
    std::vector<int> none(1024, 3);
    BitReader emptyReader;
    startBitReader(emptyReader, empty.bytes);
    EXPECT_EQ(readCodeLengths(emptyReader, none), 0);
    EXPECT_EQ(none, std::vector<int>(1024, 0));

    // Bit 0, width 0; then bit 0, width 5, a zero with a run of 15 more, for a code of 8 symbols.
    BitWriter widthZero;
    widthZero.put(0, 6);
    BitWriter longZeroRun;
    longZeroRun.put(0b0'00101'00000'1111, 15);
    // Code A gives six-bit symbols; 32 starts a zero run, and B's 31 asks for 33 zeros of 32 symbols.
    BitWriter longRepeat;
    writeCodeLengths(longRepeat, std::vector<int>(128, 6));
    longRepeat.put(32, 6);
    longRepeat.put(31, 6);
    const struct {
        const BitWriter& stream;
        int count;
    } broken[] = {{widthZero, 8}, {longZeroRun, 8}, {longRepeat, 160}};
    for (const auto& [stream, count] : broken) {
        std::vector<int> read(count);
        BitReader reader;
        startBitReader(reader, stream.bytes);
        EXPECT_EQ(getDecodeErrorKind(readCodeLengths(reader, read)), DECODE_BROKEN_DATA) << count;
    }
}

// A literal, or a match of `length` bytes through a distance slot.
struct Token {
    // A value of 0 or more makes the token a literal; -1 makes it a match, and slot and length
    // count.
    int literal = -1;
    int slot = 0;
    int length = 0;
};

// The index is the slot, so tokens that go through unpackTokens may use slots 0 to 2 only.
constexpr std::array<int, 3> sampleDistances = {1, 3, 7010};

// What the tokens unpack to, worked out the plain way.
std::vector<std::uint8_t> unpackTokens(const std::vector<Token>& tokens) {
    std::vector<std::uint8_t> bytes;
    for (const Token& token : tokens) {
        if (token.literal >= 0) bytes.push_back(static_cast<std::uint8_t>(token.literal));
        // Copying byte by byte lets a match read what it has just written: distance 1 repeats the
        // last byte, distance 3 the last three. A literal has length 0 and skips the loop.
        for (int index = 0; index < token.length; ++index)
            bytes.push_back(bytes[bytes.size() - sampleDistances[token.slot]]);
    }
    return bytes;
}

// The stream names only slots, not distances. It unpacks correctly in a file that has these code
// lengths and whose distances agree with the ones the tokens were meant for.
std::vector<std::uint8_t> packTokens(const std::vector<Token>& tokens, std::span<const int> codeLengths) {
    SymbolWriter writer(codeLengths);
    for (const Token& token : tokens)
        token.literal >= 0 ? writer.literal(static_cast<std::uint8_t>(token.literal))
                           : writer.match(token.slot, token.length);
    return writer.finish();
}

// Overlapping short matches, a long run and a far copy, filled up to a whole block with literals.
std::vector<Token> sampleTokens() {
    // The tokens make 1 + 10 + 3 + 7 + 7000 + 200 + 1 = 7222 bytes, which is where the filling
    // starts. The far copy begins at byte 7021 and goes back 7010, to the x at byte 11. A change
    // of any length here must also change the 7222 and the positions used by the tests below.
    std::vector<Token> tokens = {{'A'},      {-1, 0, 10},   {'x'},        {'y'}, {'z'},
                                 {-1, 1, 7}, {-1, 0, 7000}, {-1, 2, 200}, {'!'}};
    for (int index = 7222; index < COMPRESSED_BLOCK_SIZE; ++index) tokens.push_back({index & 255});
    return tokens;
}

const std::vector<Token> lastBlockTokens = {{5}, {-1, 0, 99}};

// A file of a stored block, the coded sample block and a short last block.
CompressedFile makeSampleFile() {
    CompressedFile file;
    // The other 21 distances stay 0, and no sample token uses their slots.
    std::copy(sampleDistances.begin(), sampleDistances.end(), file.distances.begin());
    PackedBlock stored;
    // The stored block is as long as a whole block, 8192 bytes, and its packed size field
    // therefore holds 0.
    for (int index = 0; index < COMPRESSED_BLOCK_SIZE; ++index) stored.bytes.push_back(index * 7 & 255);
    // Only the raw size of the last block goes into the header; the 8192 of the middle one just
    // says what it unpacks to.
    file.blocks = {stored,
                   {packTokens(sampleTokens(), file.codeLengths), 8192},
                   {packTokens(lastBlockTokens, file.codeLengths), 100}};
    return file;
}

TEST(Decoder, UnpacksStoredAndCodedBlocks) {
    const CompressedFile file = makeSampleFile();
    const TemporaryDirectory directory;
    OpenedFile opened = openBytes(directory, writeCompressedFile(file));
    ASSERT_EQ(opened.result, 0);
    EXPECT_EQ(opened.info->blockCount, 3);
    EXPECT_EQ(opened.info->lastBlockSize, 100);
    std::vector<std::uint8_t> expected = file.blocks[0].bytes;
    for (const auto& tokens : {sampleTokens(), lastBlockTokens}) {
        const std::vector<std::uint8_t> bytes = unpackTokens(tokens);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(expected.size(), 2 * 8192 + 100U);
    const Decoded decoded = decodeAll(opened);
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(decoded.bytes, expected);
    // Written out by hand, so that the result doesn't rest on unpackTokens alone: eleven A, then
    // x, y, z and seven bytes copied from three back, 21 in all.
    EXPECT_EQ(std::string(decoded.bytes.begin() + 8192, decoded.bytes.begin() + 8213),
              "AAAAAAAAAAAxyzxyzxyzx");
}

TEST(Decoder, GoesOnWhereAnEarlierCallStopped) {
    const TemporaryDirectory directory;
    OpenedFile opened = openBytes(directory, writeCompressedFile(makeSampleFile()));
    ASSERT_EQ(opened.result, 0);
    DecodeBlock block;
    std::vector<std::uint8_t> output(COMPRESSED_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    initDecodeBlock(block, output);
    ASSERT_EQ(readCompressedBlock(block, *opened.info, opened.file.get(), 1), 0);
    const std::vector<std::uint8_t> expected = unpackTokens(sampleTokens());
    // Ends inside the short matches, inside the long run and inside the far copy.
    for (const int end : {5, 12, 19, 4000, 7100, 8192}) {
        ASSERT_EQ(decodeBlockTo(block, *opened.info, end), 0) << end;
        // The decoder may have gone further than it was asked to, since a match need not stop at
        // the end.
        ASSERT_GE(block.outputCursor, static_cast<std::size_t>(end));
        // Compared from the first byte each time, because later matches copy from the earlier
        // output and it must still be intact.
        EXPECT_TRUE(std::equal(output.begin(), output.begin() + end, expected.begin())) << end;
    }
    // One byte more than the block holds is refused, even though the whole block has been decoded.
    EXPECT_EQ(decodeBlockTo(block, *opened.info, 8193), 220167);
}

TEST(Decoder, FindsBlockOffsetsThroughBasesAndDeltas) {
    CompressedFile file;
    // Each block has a size of its own, 100 to 119, so an offset taken from the wrong neighbour
    // can't match. Twenty blocks go beyond one group of 16. Their zero bytes are never decoded.
    for (int index = 0; index < 20; ++index) file.blocks.push_back({std::vector<std::uint8_t>(100 + index)});
    const TemporaryDirectory directory;
    const std::string content = writeCompressedFile(file);
    OpenedFile opened = openBytes(directory, content);
    ASSERT_EQ(opened.result, 0);
    // The sizes add up to 100 * 20 + 190 = 2190, and what remains of the file is the header, where
    // block 0 begins.
    std::int32_t offset = static_cast<std::int32_t>(content.size()) - (100 * 20 + 190);
    // Index 20 is one past the last block, and its offset is the end of the file.
    for (int index = 0; index <= 20; ++index) {
        EXPECT_EQ(getBlockOffset(*opened.info, index), offset) << index;
        offset += 100 + index;
    }
    EXPECT_EQ(opened.info->lastBlockSize, 8192);  // a raw size field of 0 is a whole block
}

// The checksum that the usual tools compute, with its final complement.
std::uint32_t computeUsualCrc(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

std::size_t getHeaderSize(std::string_view file) {
    std::size_t size = 0;
    for (int index = 64; index < 68; ++index) size = size << 8 | static_cast<std::uint8_t>(file[index]);
    return size;
}

TEST(Decoder, RefusesHeadersThatLie) {
    const std::string good = writeCompressedFile(makeSampleFile());
    const std::size_t headerSize = getHeaderSize(good);
    // Works on a copy with a mended checksum, so the reader gets past that check and has to judge
    // the field itself.
    const auto patched = [&](std::size_t offset, std::uint32_t value, int size) {
        std::string file = good;
        patchHeader(file, offset, value, size);
        return file;
    };
    std::string wrongSignature = good;
    wrongSignature[10] ^= 1;
    std::string badCrc = good;
    // Byte 85 lies in the eight bytes per block that the writer leaves zero, behind the fixed
    // fields, so here it is the checksum that must notice the change.
    badCrc[85] ^= 1;
    std::string usualCrc = good;
    // Covers the same bytes as the file's own checksum, all of the header but its last four.
    const std::uint32_t usual = computeUsualCrc(std::string_view(good).substr(0, headerSize - 4));
    for (int index = 0; index < 4; ++index)
        usualCrc[headerSize - 4 + index] = static_cast<char>(usual >> (24 - 8 * index));

    // Three blocks of 13-bit fields: the code lengths start at byte 80 + 24 + 46. A zero there asks
    // for lengths of width 0.
    constexpr std::size_t lengthsStart = 150;
    // 1024 codes of eleven bits fill half of the 2048 there are, whereas ten bits would fill the
    // code exactly.
    CompressedFile incomplete = makeSampleFile();
    incomplete.codeLengths.assign(1024, 11);
    // Eight stored blocks in the second half of a group of 16 lie 65536 bytes before the next group.
    CompressedFile farDeltas;
    // Eight blocks of 8192 bytes make 65536, one more than an unsigned 16-bit number can hold.
    farDeltas.blocks.assign(16, {std::vector<std::uint8_t>(8192)});
    // Blocks whose sizes add up to more than 31 bits.
    CompressedFile hugeBlocks;
    hugeBlocks.blockBits = 16;
    // 32800 times 65535 is 2149548000, above the 2147483647 of a signed 32-bit number. The blocks
    // carry no bytes and only declare their size, so the file stays small.
    hugeBlocks.blocks.assign(32800, {{}, 65536, 65535});

    // The sizes sit right at their limits: 79 bytes are one short of the fixed fields, and a
    // header size of 83 is one short of those fields with a checksum. Some cases share a number,
    // so the name tells them apart in a failure.
    const struct {
        const char* name;
        std::string content;
        DecodeResult result;
    } cases[] = {
        {"short", good.substr(0, 79), 165890},
        {"signature", wrongSignature, 166402},
        {"block bits", patched(70, 17, 1), 168198},
        {"header size", patched(64, 83, 4), 168198},
        {"slots", patched(71, 23, 1), 168966},
        {"format", patched(76, 0x004001F6, 4), 170246},
        {"crc", badCrc, 173318},
        {"usual crc", usualCrc, 173318},
        {"no blocks", patched(72, 0, 4), 170502},
        {"blocks beyond the header", patched(72, 1000, 4), 170502},
        {"header beyond the file", patched(64, static_cast<std::uint32_t>(good.size() + 1), 4), 171778},
        {"truncated header", good.substr(0, 200), 171778},
        {"length width 0", patched(lengthsStart, 0, 1), 189958},
        {"incomplete code", writeCompressedFile(incomplete), 191494},
        {"deltas", writeCompressedFile(farDeltas), 176646},
        {"offsets", writeCompressedFile(hugeBlocks), 176646},
    };
    for (const auto& [name, content, result] : cases) {
        const TemporaryDirectory directory;
        EXPECT_EQ(openBytes(directory, content).result, result) << name;
    }
}

TEST(Decoder, PackedTablesHoldTheBytesOfThePlainOnes) {
    for (const char* name : {"kpk.nbw", "kpk.nbb", "knk.nbw", "knk.nbb", "kbk.nbw", "kbk.nbb", "krk.nbw",
                             "krk.nbb", "kqk.nbw", "kqk.nbb"}) {
        const std::string plain = readFile(getDataPath("tables/plain/" + std::string(name)));
        OpenedFile opened;
        opened.file = openFile(getDataPath("tables/packed/" + std::string(name) + ".emd"), "rb");
        ASSERT_TRUE(opened.file) << name;
        opened.result = openCompressedFile(opened.info, opened.file.get());
        ASSERT_EQ(opened.result, 0) << name;
        const Decoded decoded = decodeAll(opened);
        ASSERT_EQ(decoded.result, 0) << name;
        // Compared inside EXPECT_TRUE, so a mismatch reports the table's name and doesn't print
        // its bytes.
        EXPECT_TRUE(std::string(decoded.bytes.begin(), decoded.bytes.end()) == plain) << name;
    }
}

TEST(Decoder, RefusesBlocksThatReachOutsideThemselves) {
    // Makes a file with one block that claims 8192 bytes, whatever its tokens unpack to. Only slot
    // 0 gets a distance.
    const auto blockWith = [](const std::vector<Token>& tokens, int distance) {
        CompressedFile file;
        file.distances[0] = distance;
        file.blocks = {{packTokens(tokens, file.codeLengths), 8192}};
        return file;
    };
    std::vector<Token> fill;
    for (int index = 0; index < 100; ++index) fill.push_back({index});
    // After 100 literals a distance of 101 points one byte before the block, the nearest position
    // that must be refused.
    std::vector<Token> farBack = fill;
    farBack.push_back({-1, 0, 20});
    std::vector<Token> zeroDistance = fill;
    zeroDistance.push_back({-1, 0, 4});
    const std::string stopsEarly = writeCompressedFile(blockWith(fill, 1));
    // The 100 literals take 1000 bits, or 125 bytes. The header still promises all of them, but
    // the file ends after 115.
    const std::string truncated = stopsEarly.substr(0, stopsEarly.size() - 10);
    const struct {
        const char* name;
        std::string content;
        DecodeResult result;
    } cases[] = {
        {"match before the start", writeCompressedFile(blockWith(farBack, 101)), 222726},
        {"distance 0", writeCompressedFile(blockWith(zeroDistance, 0)), 222726},
        {"stream shorter than the block", stopsEarly, 223238},
        {"file shorter than the block", truncated, 213762},
    };
    for (const auto& [name, content, result] : cases) {
        const TemporaryDirectory directory;
        OpenedFile opened = openBytes(directory, content);
        // The headers are in order and the faults lie in the blocks, so opening must succeed for
        // the result below to come from reading or decoding.
        ASSERT_EQ(opened.result, 0) << name;
        EXPECT_EQ(decodeAll(opened).result, result) << name;
    }
}

}  // namespace
}  // namespace ostrelin
