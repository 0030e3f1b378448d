// Compressed table files. Such a file is cut into blocks of 8192 entry bytes that are packed one by
// one, so that any block can be fetched alone; a header with a checksum tells where each block lies
// and how its symbols are coded. The header is read once, when the file is registered, and every
// later read of a block goes through the one DecodeBlock of the program.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "support/memory.h"

namespace ostrelin {

// The first 64 bytes of every compressed file.
extern const std::array<std::uint8_t, 64> compressedFileSignature;

// Every operation here answers 0 or a code: the place of the failed check times 256 plus its kind.
using DecodeResult = int;
constexpr int DECODE_READ_ERROR = 2;
constexpr int DECODE_OUT_OF_MEMORY = 5;
constexpr int DECODE_BROKEN_DATA = 6;
constexpr int DECODE_BAD_ARGUMENT = 7;

constexpr int getDecodeErrorKind(DecodeResult result) {
    return result & 255;
}

constexpr int COMPRESSED_BLOCK_BITS = 13;
constexpr int COMPRESSED_BLOCK_SIZE = 1 << COMPRESSED_BLOCK_BITS;

// A coded block may write this many bytes past the requested end, so output areas need the room.
constexpr int DECODE_OUTPUT_SLACK = 15;

constexpr int SYMBOL_TABLE_SIZE = 10240;
constexpr int DISTANCE_SLOTS = 24;

// Reads a bit stream from its most significant bit on, 16 bits at a time. Bytes past the end of the
// source read as zeros, so that a damaged stream can be caught by what it took instead of by where
// it has wandered to.
struct BitReader {
    std::span<const std::uint8_t> source;
    std::uint32_t bits = 0;
    int count = 0;         // bits held beyond the 16 that are always there
    std::size_t next = 0;  // the next byte of the source to load
};

void startBitReader(BitReader& reader, std::span<const std::uint8_t> source);

// Takes up to 16 bits.
std::uint32_t takeBits(BitReader& reader, int count);

// The number of bits taken so far.
std::uint64_t getBitsTaken(const BitReader& reader);

// What the header of one compressed file says.
struct DecodeInfo {
    std::array<std::int16_t, SYMBOL_TABLE_SIZE> huffmanTable{};
    std::array<std::int32_t, DISTANCE_SLOTS> distances{};
    // The file offset of every 16th block and of the end (blockCount / 16 + 2 entries), and for each
    // block and the end its distance from the nearer of the two, which keeps the offsets of a large
    // file in two bytes per block.
    HeapArray<std::int32_t> bases;
    HeapArray<std::uint16_t> deltas;
    std::int32_t blockSize = 0;
    std::int32_t lastBlockSize = 0;  // the unpacked size of the last block
    std::int32_t blockCount = 0;
};

// The work area for unpacking one block at a time.
struct DecodeBlock {
    std::span<std::uint8_t> output;
    int storedBytes = -1;  // the whole block for a block stored as it is, else 0
    int blockIndex = -1;
    int rawSize = -1;
    int packedSize = -1;
    std::size_t outputCursor = 0;
    std::size_t copySource = 0;  // a match cut off at the requested end, to be finished later
    int pendingCopy = 0;
    BitReader reader;
    std::uint32_t tag = 0;  // set once the block has been initialised
    std::array<std::uint8_t, COMPRESSED_BLOCK_SIZE> input{};
};

// Reads and checks the header of the file, from its start, and describes its blocks. Memory that runs
// short is answered with its code, like any other failure.
DecodeResult openCompressedFile(HeapObject<DecodeInfo>& out, std::FILE* file);

DecodeResult allocateDecodeBlock(HeapObject<DecodeBlock>& out);

// Makes the decode block unpack into `output`, which must have room for a block and its slack.
DecodeResult initDecodeBlock(DecodeBlock& decodeBlock, std::span<std::uint8_t> output);

// Loads the packed bytes of a block; a block stored as it is lands in the output at once.
DecodeResult readCompressedBlock(DecodeBlock& decodeBlock, const DecodeInfo& info, std::FILE* file,
                                 int blockIndex);

// Unpacks the current block until at least `end` bytes of it exist; may be called again with a
// larger end and goes on where it stopped.
DecodeResult decodeBlockTo(DecodeBlock& decodeBlock, const DecodeInfo& info, int end);

// The file offset of a block; the block count gives the end of the file.
std::int32_t getBlockOffset(const DecodeInfo& info, int blockIndex);

std::uint32_t computeCrc(std::span<const std::uint8_t> bytes);

// Fills a decoding table for a canonical code with the given code lengths. The first 2^rootBits
// entries are indexed by that many bits of the stream; longer codes go on in a tree behind them.
DecodeResult buildHuffmanTable(std::span<std::int16_t> table, std::span<const int> lengths, int rootBits);

// Reads the code lengths of a code of lengths.size() symbols.
DecodeResult readCodeLengths(BitReader& reader, std::span<int> lengths);

// The next symbol of a code built by buildHuffmanTable().
int decodeSymbol(BitReader& reader, std::span<const std::int16_t> table, int rootBits);

}  // namespace ostrelin
