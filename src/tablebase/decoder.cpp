/*
 * Decodes files cut into blocks that can be loaded in any order, all packed with one Huffman code
 * of literals and back references. openCompressedFile checks the header and turns it into a
 * DecodeInfo, which the block functions then only read. A DecodeBlock must go through
 * initDecodeBlock, then readCompressedBlock, then decodeBlockTo, which may be called again with a
 * larger end. Between those calls the DecodeBlock keeps the bit reader, the output cursor and the
 * rest of an unfinished match. The bit reader supplies zeros past its input, so reading too far is
 * found afterwards by counting the bits taken.
 */
#include "tablebase/decoder.h"

#include <sys/types.h>

#include <algorithm>
#include <limits>

namespace ostrelin {
namespace {

// Packs two numbers into one result: the kind is the low byte and the location stands above it, so
// location 650 gives 166400 plus the kind. Locations start above zero, which keeps every failure
// distinct from the 0 that means success.
constexpr DecodeResult failure(int location, int kind) {
    return location * 256 + kind;
}

// Each check has a code of its own, so that a report tells which one failed. The codes of each operation
// stand together, by number.
constexpr DecodeResult SHORT_HEADER = failure(648, DECODE_READ_ERROR);
constexpr DecodeResult WRONG_SIGNATURE = failure(650, DECODE_READ_ERROR);
constexpr DecodeResult BAD_BLOCK_BITS = failure(657, DECODE_BROKEN_DATA);
constexpr DecodeResult BAD_SLOT_COUNT = failure(660, DECODE_BROKEN_DATA);
constexpr DecodeResult BAD_FORMAT_WORD = failure(665, DECODE_BROKEN_DATA);
constexpr DecodeResult BAD_BLOCK_COUNT = failure(666, DECODE_BROKEN_DATA);
constexpr DecodeResult NO_HEADER_MEMORY = failure(667, DECODE_OUT_OF_MEMORY);
constexpr DecodeResult SHORT_HEADER_REST = failure(671, DECODE_READ_ERROR);
constexpr DecodeResult BAD_CRC = failure(677, DECODE_BROKEN_DATA);
constexpr DecodeResult NO_SIZE_MEMORY = failure(689, DECODE_OUT_OF_MEMORY);
constexpr DecodeResult BAD_OFFSETS = failure(690, DECODE_BROKEN_DATA);
constexpr DecodeResult NO_OFFSET_MEMORY = failure(691, DECODE_OUT_OF_MEMORY);
constexpr DecodeResult NO_INFO_MEMORY = failure(697, DECODE_OUT_OF_MEMORY);
constexpr DecodeResult BAD_CODE_LENGTHS = failure(742, DECODE_BROKEN_DATA);
constexpr DecodeResult BAD_SYMBOL_TABLE = failure(748, DECODE_BROKEN_DATA);

constexpr DecodeResult NO_BLOCK_MEMORY = failure(802, DECODE_OUT_OF_MEMORY);
constexpr DecodeResult BLOCK_INIT_FAILED = failure(805, DECODE_BAD_ARGUMENT);

constexpr DecodeResult READ_UNINITIALISED = failure(819, DECODE_BAD_ARGUMENT);
constexpr DecodeResult BAD_BLOCK_INDEX = failure(822, DECODE_BAD_ARGUMENT);
constexpr DecodeResult BLOCK_TOO_LARGE = failure(823, DECODE_BAD_ARGUMENT);
constexpr DecodeResult SEEK_FAILED = failure(833, DECODE_READ_ERROR);
constexpr DecodeResult SHORT_BLOCK = failure(835, DECODE_READ_ERROR);

constexpr DecodeResult DECODE_UNINITIALISED = failure(857, DECODE_BAD_ARGUMENT);
constexpr DecodeResult BAD_END = failure(860, DECODE_BAD_ARGUMENT);
constexpr DecodeResult BAD_MATCH = failure(870, DECODE_BROKEN_DATA);
constexpr DecodeResult INPUT_OVERRUN = failure(872, DECODE_BROKEN_DATA);

// Failures while code lengths are read. describeBlocks replaces them with BAD_CODE_LENGTHS, so
// openCompressedFile does not pass them on.
constexpr DecodeResult ZERO_LENGTH_WIDTH = failure(400, DECODE_BROKEN_DATA);
constexpr DecodeResult ZERO_RUN_PAST_END = failure(406, DECODE_BROKEN_DATA);
constexpr DecodeResult REPEAT_RUN_PAST_END = failure(448, DECODE_BROKEN_DATA);
constexpr DecodeResult LENGTHS_PAST_END = failure(450, DECODE_BROKEN_DATA);

// Failures of buildHuffmanTable. When the header is opened they appear as BAD_SYMBOL_TABLE for the
// main code and as BAD_CODE_LENGTHS for the two small ones.
constexpr DecodeResult LENGTH_TOO_LARGE = failure(308, DECODE_BROKEN_DATA);
constexpr DecodeResult SINGLE_CODE_NOT_ONE_BIT = failure(318, DECODE_BROKEN_DATA);
constexpr DecodeResult CODE_OVERSUBSCRIBED = failure(332, DECODE_BROKEN_DATA);
constexpr DecodeResult CODE_INCOMPLETE = failure(336, DECODE_BROKEN_DATA);

// Written by initDecodeBlock and checked before a block is read or decoded, so that a DecodeBlock
// which was never set up is refused.
constexpr std::uint32_t DECODE_BLOCK_TAG = 0x79A3F29D;
constexpr std::uint32_t FORMAT_WORD = 0x004001F5;
constexpr int FIXED_HEADER_SIZE = 80;
constexpr int CRC_SIZE = 4;
// The sizes and distances are fields of this many bits fetched with one takeBits call each, and
// that call can take 16 at most.
constexpr int MAX_BLOCK_BITS = 16;
// A first-level table entry keeps the code length in its low five bits, so 31 is the largest
// length that fits.
constexpr int MAX_CODE_LENGTH = 31;

// 256 literals, then 24 distance slots of 32 length codes each: 256 + 24 * 32 = 1024. The largest
// symbol, 1023, shifted left by five bits still fits in a signed 16-bit table entry.
constexpr int SYMBOL_COUNT = 1024;
constexpr int SYMBOL_ROOT_BITS = 13;
constexpr int LITERAL_COUNT = 256;
constexpr int LENGTH_CODES_PER_SLOT = 32;

// The code lengths of a large code are themselves coded with two small codes of 64 symbols.
constexpr int SMALL_CODE_LIMIT = 128;
constexpr int AUXILIARY_SYMBOLS = 64;
constexpr int AUXILIARY_ROOT_BITS = 8;
// The first level takes 2^8 = 256 entries. A full code of 64 symbols has 63 inner nodes, so its
// pairs need at most 126 more, and 382 entries are enough.
constexpr int AUXILIARY_TABLE_SIZE = 384;

// A match copies short lengths whole, even past the requested end; longer ones are cut there.
constexpr int WHOLE_COPY_LIMIT = 16;

// The checksum of the header: a CRC whose table applies the polynomial when the low bit is clear.
constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index;
        for (int step = 0; step < 8; ++step) value = (value & 1) ? value >> 1 : (value >> 1) ^ 0xEDB88320;
        table[index] = value;
    }
    return table;
}();

std::uint32_t readBigEndian(const std::uint8_t* bytes, int size) {
    std::uint32_t value = 0;
    for (int index = 0; index < size; ++index) value = value << 8 | bytes[index];
    return value;
}

std::uint32_t loadByte(const BitReader& reader, std::size_t index) {
    // Past the end the source reads as zeros. This lets the decoding loops run without a check per
    // bit; they must call hasOverrun before their result is used.
    return index < reader.source.size() ? reader.source[index] : 0;
}

bool hasOverrun(const BitReader& reader) {
    // Compares the bits handed out, not reader.next, because the reader loads ahead: with a source
    // of one byte, next is already 4 before anything has been taken.
    return getBitsTaken(reader) > reader.source.size() * 8;
}

// Takes up to 32 bits, in pieces the reader can hold.
std::uint32_t takeWideBits(BitReader& reader, int count) {
    if (count <= 16) return takeBits(reader, count);
    // The high part is taken in a statement of its own, since C++ does not fix the order in which
    // the two operands of an | are evaluated.
    const std::uint32_t high = takeBits(reader, count - 16);
    return high << 16 | takeBits(reader, 16);
}

// What the fixed part of the header says about the rest.
struct HeaderStart {
    std::uint32_t headerSize = 0;
    int blockBits = 0;
    std::uint32_t blockCount = 0;
};

// Reads the fixed part of the header and checks it.
DecodeResult readHeaderStart(std::FILE* file, std::array<std::uint8_t, FIXED_HEADER_SIZE>& bytes,
                             HeaderStart& start) {
    // Reads from the current position without seeking, so the file must stand at its beginning.
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return SHORT_HEADER;
    if (!std::equal(compressedFileSignature.begin(), compressedFileSignature.end(), bytes.begin()))
        return WRONG_SIGNATURE;
    start.headerSize = readBigEndian(&bytes[64], 4);
    start.blockBits = bytes[70];
    start.blockCount = readBigEndian(&bytes[72], 4);
    if (start.blockBits > MAX_BLOCK_BITS || start.headerSize < FIXED_HEADER_SIZE + CRC_SIZE)
        return BAD_BLOCK_BITS;
    if (bytes[71] != DISTANCE_SLOTS) return BAD_SLOT_COUNT;
    if (readBigEndian(&bytes[76], 4) != FORMAT_WORD) return BAD_FORMAT_WORD;

    // The block records and the bit fields must leave room for the code lengths and the checksum.
    const std::uint64_t count = start.blockCount;
    // Each block has a record of 8 bytes. The bit fields are count + 1 sizes and 24 distances,
    // hence count + 25, rounded up to whole bytes. With 1000 blocks and 15 bits this is 80 + 8000
    // + 1922 = 10002. The sum is made in 64 bits, so a huge count cannot wrap around and pass.
    const std::uint64_t fieldsEnd = FIXED_HEADER_SIZE + 8 * count + (start.blockBits * (count + 25) + 7) / 8;
    // At least one byte must be left for the code lengths. Since the header size is a 32-bit
    // number, passing this check also keeps the count below 2^29, so it fits the signed blockCount
    // later.
    if (count == 0 || fieldsEnd >= start.headerSize - CRC_SIZE) return BAD_BLOCK_COUNT;
    return 0;
}

// The header is as long as the file says only if the file is at least that long; a lying header
// must not make us allocate more than the file is worth.
DecodeResult checkHeaderFitsFile(std::FILE* file, std::uint32_t headerSize) {
    if (fseeko(file, 0, SEEK_END) != 0) return SHORT_HEADER_REST;
    const off_t fileSize = ftello(file);
    // The seek puts the file back just behind the fixed part, where openCompressedFile goes on
    // reading.
    if (fileSize < 0 || fseeko(file, FIXED_HEADER_SIZE, SEEK_SET) != 0) return SHORT_HEADER_REST;
    // A header longer than its file is one whose rest cannot be read.
    return static_cast<std::uint64_t>(fileSize) < headerSize ? SHORT_HEADER_REST : 0;
}

// Turns the packed sizes into the offset tables.
DecodeResult setBlockOffsets(DecodeInfo& info, std::span<const std::uint32_t> packedSizes,
                             std::uint32_t headerSize) {
    const int count = info.blockCount;
    std::int64_t end = headerSize;
    for (const std::uint32_t size : packedSizes) end += size;
    // Checked on the 64-bit sum before anything is narrowed, so that none of the 32-bit offsets
    // below can overflow.
    if (end > std::numeric_limits<std::int32_t>::max()) return BAD_OFFSETS;

    // One base for every 16 blocks, and one more for the end of the data, which the last group may
    // need as its next base. With 20 blocks there are three: the offsets of blocks 0 and 16, and
    // the end.
    const std::size_t groups = static_cast<std::size_t>(count) / 16 + 2;
    info.bases = tryAllocateArray<std::int32_t>(groups);
    info.deltas = tryAllocateArray<std::uint16_t>(static_cast<std::size_t>(count) + 1);
    if (!info.bases || !info.deltas) return NO_OFFSET_MEMORY;
    std::int32_t offset = static_cast<std::int32_t>(headerSize);
    for (int block = 0; block <= count; ++block) {
        if (block % 16 == 0) info.bases[block / 16] = offset;
        if (block < count) offset += static_cast<std::int32_t>(packedSizes[block]);
    }
    info.bases[groups - 1] = offset;

    // A second pass is needed because the upper half of a group is measured back from the next
    // base, which must already be known.
    offset = static_cast<std::int32_t>(headerSize);
    for (int block = 0; block <= count; ++block) {
        // The first eight blocks of a group count forward from its base, the other eight backward
        // from the next one, so a delta spans eight blocks at most. With packed blocks of 8000
        // bytes, block 10 lies 80000 behind the first base, too far for 16 bits, but only 48000
        // before the second.
        const std::int64_t delta =
            (block & 8) == 0 ? offset - info.bases[block / 16] : info.bases[block / 16 + 1] - offset;
        if (delta > std::numeric_limits<std::uint16_t>::max()) return BAD_OFFSETS;
        info.deltas[block] = static_cast<std::uint16_t>(delta);
        if (block < count) offset += static_cast<std::int32_t>(packedSizes[block]);
    }
    return 0;
}

// Reads the block sizes, the distances and the symbol code from a header whose checksum is good.
DecodeResult describeBlocks(DecodeInfo& info, std::span<const std::uint8_t> header, int blockBits) {
    const std::size_t count = info.blockCount;
    const std::size_t fieldsStart = FIXED_HEADER_SIZE + 8 * count;
    const std::size_t lengthsStart = fieldsStart + (blockBits * (count + 25) + 7) / 8;
    const auto blockSize = static_cast<std::uint32_t>(1) << blockBits;

    BitReader fields;
    startBitReader(fields, header.subspan(fieldsStart, lengthsStart - fieldsStart));
    const auto sizes = tryAllocateArray<std::uint32_t>(count + 1);
    if (!sizes) return NO_SIZE_MEMORY;
    // The loop runs one step past the blocks: the first count fields are packed sizes, the last
    // one is the unpacked size of the final block.
    for (std::size_t block = 0; block <= count; ++block) {
        sizes[block] = takeBits(fields, blockBits);
        // A full block size does not fit its own field and is stored as zero: with 12 bits, 4096
        // is written as 0. No size is zero after this.
        if (sizes[block] == 0) sizes[block] = blockSize;
    }
    // A distance of zero is let through here and refused by decodeLzHuffman when a match uses it.
    for (std::int32_t& distance : info.distances)
        distance = static_cast<std::int32_t>(takeBits(fields, blockBits));

    BitReader lengthReader;
    startBitReader(lengthReader, header.subspan(lengthsStart, header.size() - CRC_SIZE - lengthsStart));
    std::array<int, SYMBOL_COUNT> lengths{};
    if (readCodeLengths(lengthReader, lengths) != 0) return BAD_CODE_LENGTHS;
    if (buildHuffmanTable(info.huffmanTable, lengths, SYMBOL_ROOT_BITS) != 0) return BAD_SYMBOL_TABLE;

    info.blockSize = static_cast<std::int32_t>(blockSize);
    info.lastBlockSize = static_cast<std::int32_t>(sizes[count]);
    return setBlockOffsets(info, std::span(sizes.get(), count), static_cast<std::uint32_t>(header.size()));
}

// Lengths of at most 128 symbols: each a field of a width given first, zeros in runs.
DecodeResult readPlainLengths(BitReader& reader, std::span<int> lengths) {
    const int width = static_cast<int>(takeBits(reader, 5));
    if (width == 0) return ZERO_LENGTH_WIDTH;
    for (std::size_t index = 0; index < lengths.size();) {
        const auto length = static_cast<int>(takeWideBits(reader, width));
        if (length != 0) {
            lengths[index++] = length;
            continue;
        }
        // A zero length is followed by four bits that give the whole run, including that zero,
        // less one. The bits 0011 therefore mean four zeros, and a run covers 1 to 16 symbols.
        const std::size_t zeros = takeBits(reader, 4) + 1;
        if (zeros > lengths.size() - index) return ZERO_RUN_PAST_END;
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(index), zeros, 0);
        index += zeros;
    }
    return 0;
}

// Lengths of a large code: coded by the small code A, with run lengths in the small code B.
DecodeResult readCodedLengths(BitReader& reader, std::span<int> lengths) {
    std::array<int, 2 * AUXILIARY_SYMBOLS> auxiliaryLengths{};
    // This call asks for 128 lengths, which readCodeLengths reads in the plain form, so the
    // recursion goes one level deep. The first 64 lengths belong to code A, the last 64 to code B.
    if (const DecodeResult result = readCodeLengths(reader, auxiliaryLengths)) return result;
    std::array<std::int16_t, AUXILIARY_TABLE_SIZE> codeA{};
    std::array<std::int16_t, AUXILIARY_TABLE_SIZE> codeB{};
    const std::span<const int> allAuxiliary = auxiliaryLengths;
    if (const DecodeResult result =
            buildHuffmanTable(codeA, allAuxiliary.first(AUXILIARY_SYMBOLS), AUXILIARY_ROOT_BITS))
        return result;
    if (const DecodeResult result =
            buildHuffmanTable(codeB, allAuxiliary.last(AUXILIARY_SYMBOLS), AUXILIARY_ROOT_BITS))
        return result;

    for (std::size_t index = 0; index < lengths.size();) {
        const int symbol = decodeSymbol(reader, codeA, AUXILIARY_ROOT_BITS);
        // Symbols below 32 are a single length. The others, up to 63, stand for a run of the
        // length symbol - 32, which keeps every length within 0 to 31.
        if (symbol < 32) {
            lengths[index++] = symbol;
            continue;
        }
        const int runSymbol = decodeSymbol(reader, codeB, AUXILIARY_ROOT_BITS);
        // Run symbols 0 to 31 mean 2 to 33 repeats. From 32 on extra bits follow and the ranges
        // join up: 32 gives 34, 33 gives 35 or 36, 34 gives 37 to 40. The largest run does not fit
        // in 32 bits, so it is held in 64 for the comparison with the room left.
        std::uint64_t run = runSymbol + 2;
        if (runSymbol >= 32) {
            const int extraBits = runSymbol - 32;
            run = (std::uint64_t{1} << extraBits) + takeWideBits(reader, extraBits) + 33;
        }
        if (run > lengths.size() - index) return REPEAT_RUN_PAST_END;
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(index), run, symbol - 32);
        index += run;
    }
    return 0;
}

// Walks the tree of the codes that are longer than the first level, making pairs as needed.
bool insertLongCode(std::span<std::int16_t> table, int& freeEntry, std::uint32_t code, int length, int symbol,
                    int rootBits) {
    // The first rootBits bits of the code select the slot; each further bit selects one half of a
    // pair. A slot that is zero has no pair yet, and a negative one holds the negated index of its
    // pair. With 8 root bits in a fresh table, code 1111111101 sets entry 255 to -256 and entry
    // 256 to -258, and puts the symbol in entry 259.
    std::int16_t* slot = &table[code >> (length - rootBits)];
    for (int bit = length - rootBits - 1; bit >= 0; --bit) {
        if (*slot >= 0) {
            if (freeEntry + 2 > static_cast<int>(table.size())) return false;
            *slot = static_cast<std::int16_t>(-freeEntry);
            freeEntry += 2;
        }
        slot = &table[-*slot + ((code >> bit) & 1)];
    }
    *slot = static_cast<std::int16_t>(symbol);
    return true;
}

// Copies a match of `length` bytes from `distance` back, one byte at a time so that an overlap
// repeats the bytes just written. A long copy stops at `end` and leaves the rest pending.
void copyMatch(DecodeBlock& block, std::size_t source, int length, std::size_t end) {
    // A short match can run past the end by up to 15 bytes, which is why readCompressedBlock
    // demands slack behind the output.
    int now = length;
    if (length > WHOLE_COPY_LIMIT && block.outputCursor + length > end)
        now = static_cast<int>(end - block.outputCursor);
    std::uint8_t* output = block.output.data();
    for (int index = 0; index < now; ++index) output[block.outputCursor + index] = output[source + index];
    block.outputCursor += now;
    // Both values are what the next decodeLzHuffman call needs to go on with a match that was cut.
    // With nothing pending the source is ignored.
    block.copySource = source + now;
    block.pendingCopy = length - now;
}

// The ranges follow on without gaps: codes 0 to 14 give lengths 1 to 15, code 15 gives 16 or 17,
// code 16 gives 18 to 21. The extra bits come directly behind the symbol, so they must be taken
// before the next symbol is decoded. A length is never zero, so each match moves the cursor.
int getMatchLength(BitReader& reader, int lengthCode) {
    if (lengthCode < 15) return lengthCode + 1;
    if (lengthCode < 31) {
        const int extraBits = lengthCode - 14;
        return (1 << extraBits) + static_cast<int>(takeBits(reader, extraBits)) + 14;
    }
    const std::uint32_t extra = takeBits(reader, 16) << 1 | takeBits(reader, 1);
    return (1 << 17) + static_cast<int>(extra) + 14;
}

// The decoding loop of a coded block: literals and matches until the cursor reaches `end`.
DecodeResult decodeLzHuffman(const DecodeInfo& info, DecodeBlock& block, std::size_t end) {
    if (block.outputCursor >= end) return 0;
    // A cursor at zero marks a freshly loaded block, and only then is the reader started. Later
    // calls continue from the saved bits, after finishing a match that the previous end cut short.
    if (block.outputCursor == 0) {
        startBitReader(block.reader, std::span(block.input).first(block.packedSize));
        block.pendingCopy = 0;
    } else if (block.pendingCopy > 0) {
        copyMatch(block, block.copySource, block.pendingCopy, end);
    }
    BitReader& reader = block.reader;
    while (block.outputCursor < end) {
        const int symbol = decodeSymbol(reader, info.huffmanTable, SYMBOL_ROOT_BITS);
        if (symbol < LITERAL_COUNT) {
            block.output[block.outputCursor++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        const int match = symbol - LITERAL_COUNT;
        const int length = getMatchLength(reader, match % LENGTH_CODES_PER_SLOT);
        const auto distance = static_cast<std::size_t>(info.distances[match / LENGTH_CODES_PER_SLOT]);
        // A match may not reach back before the start of the block, so the first symbol of a block
        // has to be a literal.
        if (distance == 0 || distance > block.outputCursor) return BAD_MATCH;
        copyMatch(block, block.outputCursor - distance, length, end);
    }
    // One check after the loop is enough: every step writes at least one byte, so zeros read past
    // the input cannot keep the loop going, and the output stays within the end and its slack.
    return hasOverrun(reader) ? INPUT_OVERRUN : 0;
}

}  // namespace

// The text padded with zeros.
const std::array<std::uint8_t, 64> compressedFileSignature = [] {
    // The opening check compares all 64 bytes, so the zeros behind the text are part of the
    // signature.
    constexpr std::string_view text = "Ostrelin compressed endgame table";
    std::array<std::uint8_t, 64> signature{};
    std::copy(text.begin(), text.end(), signature.begin());
    return signature;
}();

void startBitReader(BitReader& reader, std::span<const std::uint8_t> source) {
    reader.source = source;
    reader.bits = loadByte(reader, 0) << 24 | loadByte(reader, 1) << 16 | loadByte(reader, 2) << 8 |
                  loadByte(reader, 3);
    // The window always holds 16 + count valid bits at its top, with count from 1 to 16 between
    // calls. So at least 17 bits can be looked at without loading, more than the 13 that
    // decodeSymbol needs.
    reader.count = 16;
    reader.next = 4;
}

// Takes 0 to 16 bits, highest first; more would empty the window faster than the single 16-bit
// refill restores it. Zero needs its own exit because a shift by 32 is undefined.
std::uint32_t takeBits(BitReader& reader, int count) {
    if (count == 0) return 0;
    const std::uint32_t value = reader.bits >> (32 - count);
    reader.bits <<= count;
    reader.count -= count;
    if (reader.count <= 0) {
        const std::uint32_t word = loadByte(reader, reader.next) << 8 | loadByte(reader, reader.next + 1);
        // The new word goes directly below the bits still valid. If count was 3 and 5 bits were
        // taken, it is now -2, 14 valid bits remain, and the word shifted by 2 fills the 16 bits
        // below them.
        reader.bits |= word << -reader.count;
        reader.count += 16;
        reader.next += 2;
    }
    return value;
}

std::uint64_t getBitsTaken(const BitReader& reader) {
    // The bits loaded less those still in the window. Right after the start this is 32 - 32 = 0.
    return reader.next * 8 - (16 + reader.count);
}

std::uint32_t computeCrc(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes) crc = (crc >> 8) ^ crcTable[(crc ^ byte) & 255];
    return crc;
}

DecodeResult openCompressedFile(HeapObject<DecodeInfo>& out, std::FILE* file) {
    std::array<std::uint8_t, FIXED_HEADER_SIZE> start{};
    HeaderStart header;
    if (const DecodeResult result = readHeaderStart(file, start, header)) return result;
    // This has to come before the allocation, which trusts the header size, and after the fixed
    // part has been checked.
    if (const DecodeResult result = checkHeaderFitsFile(file, header.headerSize)) return result;

    const HeapArray<std::uint8_t> bytes = tryAllocateArray<std::uint8_t>(header.headerSize);
    if (!bytes) return NO_HEADER_MEMORY;
    std::copy(start.begin(), start.end(), bytes.get());
    const std::size_t rest = header.headerSize - FIXED_HEADER_SIZE;
    if (std::fread(bytes.get() + FIXED_HEADER_SIZE, 1, rest, file) != rest) return SHORT_HEADER_REST;

    const std::span<const std::uint8_t> headerBytes(bytes.get(), header.headerSize);
    const std::uint32_t storedCrc = readBigEndian(&bytes[header.headerSize - CRC_SIZE], CRC_SIZE);
    if (computeCrc(headerBytes.first(header.headerSize - CRC_SIZE)) != storedCrc) return BAD_CRC;

    HeapObject<DecodeInfo> info = tryAllocateObject<DecodeInfo>();
    if (!info) return NO_INFO_MEMORY;
    info->blockCount = static_cast<std::int32_t>(header.blockCount);
    if (const DecodeResult result = describeBlocks(*info, headerBytes, header.blockBits)) return result;
    // The result is handed over only when everything has succeeded; on a failure out keeps what it
    // held.
    out = std::move(info);
    return 0;
}

DecodeResult allocateDecodeBlock(HeapObject<DecodeBlock>& out) {
    HeapObject<DecodeBlock> block = tryAllocateObject<DecodeBlock>();
    if (!block) return NO_BLOCK_MEMORY;
    // The block starts with an empty output, so readCompressedBlock refuses it with
    // BLOCK_TOO_LARGE until it has been given a buffer.
    if (initDecodeBlock(*block, {}) != 0) return BLOCK_INIT_FAILED;
    out = std::move(block);
    return 0;
}

DecodeResult initDecodeBlock(DecodeBlock& decodeBlock, std::span<std::uint8_t> output) {
    decodeBlock.output = output;
    decodeBlock.tag = DECODE_BLOCK_TAG;
    // An index of -1 means that no block is loaded, and decodeBlockTo then refuses to run. The
    // cursor and the pending copy are left alone here, because readCompressedBlock sets them.
    decodeBlock.blockIndex = -1;
    decodeBlock.rawSize = -1;
    decodeBlock.storedBytes = -1;
    return 0;
}

DecodeResult readCompressedBlock(DecodeBlock& decodeBlock, const DecodeInfo& info, std::FILE* file,
                                 int blockIndex) {
    if (decodeBlock.tag != DECODE_BLOCK_TAG) return READ_UNINITIALISED;
    if (blockIndex < 0 || blockIndex >= info.blockCount) return BAD_BLOCK_INDEX;
    const int rawSize = blockIndex == info.blockCount - 1 ? info.lastBlockSize : info.blockSize;
    const std::int32_t offset = getBlockOffset(info, blockIndex);
    const int packedSize = getBlockOffset(info, blockIndex + 1) - offset;
    if (packedSize > static_cast<int>(decodeBlock.input.size()) ||
        static_cast<std::size_t>(rawSize) + DECODE_OUTPUT_SLACK > decodeBlock.output.size())
        return BLOCK_TOO_LARGE;

    // From here on the input may be overwritten, so the old block is given up first. If the seek
    // or the read fails, no half-loaded block can be decoded; the argument checks above leave the
    // old one usable.
    decodeBlock.blockIndex = -1;
    if (fseeko(file, offset, SEEK_SET) != 0) return SEEK_FAILED;
    const auto size = static_cast<std::size_t>(packedSize);
    if (std::fread(decodeBlock.input.data(), 1, size, file) != size) return SHORT_BLOCK;

    decodeBlock.rawSize = rawSize;
    decodeBlock.packedSize = packedSize;
    decodeBlock.pendingCopy = 0;
    decodeBlock.blockIndex = blockIndex;
    // Equal sizes mark a block stored without packing. It is copied at once and the cursor set to
    // its end, so decodeLzHuffman returns immediately for every permitted end.
    if (packedSize == rawSize) {
        std::copy_n(decodeBlock.input.begin(), size, decodeBlock.output.begin());
        decodeBlock.outputCursor = size;
        decodeBlock.storedBytes = rawSize;
    } else {
        decodeBlock.outputCursor = 0;
        decodeBlock.storedBytes = 0;
    }
    return 0;
}

// The end is counted from the start of the block, not from the last call: after 100, a call with
// 300 decodes about 200 bytes more, and one with 50 does nothing. The block does not remember its
// DecodeInfo, so pass the one it was read with.
DecodeResult decodeBlockTo(DecodeBlock& decodeBlock, const DecodeInfo& info, int end) {
    if (decodeBlock.tag != DECODE_BLOCK_TAG) return DECODE_UNINITIALISED;
    if (decodeBlock.blockIndex < 0 || end < 1 || end > decodeBlock.rawSize) return BAD_END;
    return decodeLzHuffman(info, decodeBlock, static_cast<std::size_t>(end));
}

// Undoes the split made by setBlockOffsets. The index may equal blockCount, which gives the end of
// the last block; readCompressedBlock relies on this to find a packed size.
std::int32_t getBlockOffset(const DecodeInfo& info, int blockIndex) {
    const int group = blockIndex / 16;
    return (blockIndex & 8) == 0 ? info.bases[group] + info.deltas[blockIndex]
                                 : info.bases[group + 1] - info.deltas[blockIndex];
}

DecodeResult buildHuffmanTable(std::span<std::int16_t> table, std::span<const int> lengths, int rootBits) {
    std::array<int, MAX_CODE_LENGTH + 1> lengthCounts{};
    int lastSymbol = -1;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] < 0 || lengths[symbol] > MAX_CODE_LENGTH) return LENGTH_TOO_LARGE;
        if (lengths[symbol] == 0) continue;
        ++lengthCounts[lengths[symbol]];
        lastSymbol = static_cast<int>(symbol);
    }
    // insertLongCode takes a zero entry for one without a pair, so old contents must go. With no
    // codes at all the zeros remain, and decodeSymbol then returns symbol 0 without taking a bit.
    std::fill(table.begin(), table.end(), 0);
    const int rootSize = 1 << rootBits;
    const int usedCodes = static_cast<int>(lengths.size()) - std::count(lengths.begin(), lengths.end(), 0);
    if (usedCodes == 0) return 0;
    if (usedCodes == 1) {
        // The only symbol costs no bits at all.
        if (lengths[lastSymbol] != 1) return SINGLE_CODE_NOT_ONE_BIT;
        // The length bits of these entries are zero, so decodeSymbol takes nothing from the reader
        // whatever the input is.
        std::fill_n(table.begin(), rootSize, static_cast<std::int16_t>(lastSymbol << 5));
        return 0;
    }
    // The lengths must fill the code space exactly: pair the codes up from the longest length on.
    int open = 0;
    // Two codes of one length join into one code a bit shorter, and a full code ends as a single
    // one. Lengths 1, 2, 2 work: the two 2s become one, which pairs with the 1. Lengths 2, 2, 2
    // leave an odd count and are refused.
    for (int length = MAX_CODE_LENGTH; length >= 1; --length) {
        open += lengthCounts[length];
        if (open % 2 != 0) return CODE_OVERSUBSCRIBED;
        open /= 2;
    }
    if (open != 1) return CODE_INCOMPLETE;

    // Canonical codes: by length, then by symbol, the shortest codes the smallest.
    std::array<std::uint32_t, MAX_CODE_LENGTH + 2> nextCode{};
    // For lengths 1, 2, 2 the first code of length 2 is (0 + 1) << 1 = 2, so the codes are 0, 10
    // and 11. The last step writes one element past the longest length, for which the array has
    // room.
    for (int length = 1; length <= MAX_CODE_LENGTH; ++length)
        nextCode[length + 1] = (nextCode[length] + lengthCounts[length]) << 1;
    int freeEntry = rootSize;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const int length = lengths[symbol];
        if (length == 0) continue;
        const std::uint32_t code = nextCode[length]++;
        if (length <= rootBits) {
            // A short code fills every entry whose index begins with it, so one lookup finds it
            // whatever bits follow. With 13 root bits, code 10 fills the 2048 entries from 4096
            // on.
            const int first = static_cast<int>(code << (rootBits - length));
            std::fill_n(table.begin() + first, 1 << (rootBits - length),
                        static_cast<std::int16_t>(static_cast<int>(symbol) << 5 | length));
        } else if (!insertLongCode(table, freeEntry, code, length, static_cast<int>(symbol), rootBits)) {
            return CODE_INCOMPLETE;
        }
    }
    return 0;
}

// A first bit of 1 means that all lengths are zero; otherwise the number of symbols, not the data,
// decides the form. The overrun check comes last because zeros supplied past the end could pass as
// valid lengths.
DecodeResult readCodeLengths(BitReader& reader, std::span<int> lengths) {
    DecodeResult result = 0;
    if (takeBits(reader, 1) == 1)
        std::fill(lengths.begin(), lengths.end(), 0);
    else if (lengths.size() <= SMALL_CODE_LIMIT)
        result = readPlainLengths(reader, lengths);
    else
        result = readCodedLengths(reader, lengths);
    if (result == 0 && hasOverrun(reader)) result = LENGTHS_PAST_END;
    return result;
}

int decodeSymbol(BitReader& reader, std::span<const std::int16_t> table, int rootBits) {
    // Looks at the top bits without taking them, because a short code uses fewer than rootBits;
    // the entry tells how many to remove.
    int entry = table[reader.bits >> (32 - rootBits)];
    if (entry >= 0) {
        takeBits(reader, entry & 31);
        return entry >> 5;
    }
    // A negative entry means that the code is longer than the first level, so all of those bits
    // belong to it. Each further bit picks one half of a pair, until an entry that is not negative
    // gives the bare symbol, with no length in it.
    takeBits(reader, rootBits);
    do entry = table[-entry + takeBits(reader, 1)];
    while (entry < 0);
    return entry;
}

}  // namespace ostrelin
