/*
 * Builds the bytes of a compressed table file from a description of its blocks, match distances
 * and code lengths. BitWriter packs numbers into bits, and SymbolWriter turns literals and matches
 * into canonical codes derived from the same kind of length list that goes into the header. A
 * block's bytes are taken as they stand, so the caller must have packed them under the file's own
 * code lengths. A finished file can then have single header fields changed under a checksum that
 * still fits.
 */
#include "tablebase/compressed_writer.h"

#include <algorithm>

#include "tablebase/decoder.h"

namespace ostrelin {
namespace {

constexpr int AUXILIARY_BITS = 6;  // both small codes give each of their 64 symbols six bits

void putBigEndian(std::string& text, std::uint32_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) text += static_cast<char>(value >> shift & 255);
}

// A zero run of `run` symbols, 2 or more, in code B's terms.
void writeZeroRun(BitWriter& writer, std::uint64_t run) {
    writer.put(32, AUXILIARY_BITS);
    // Runs of 2 to 33 are the symbols 0 to 31 and need no extra bits.
    if (run <= 33) return writer.put(run - 2, AUXILIARY_BITS);
    int extraBits = 0;
    while ((std::uint64_t{2} << extraBits) + 33 <= run) ++extraBits;
    // Symbol 32 + e stands for the runs from 33 + 2^e on, with e extra bits to tell them apart: a
    // run of 36 gives e = 1, symbol 33 and the extra bit 36 - 33 - 2 = 1.
    writer.put(32 + extraBits, AUXILIARY_BITS);
    writer.put(run - 33 - (std::uint64_t{1} << extraBits), extraBits);
}

}  // namespace

void BitWriter::put(std::uint64_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
        // A byte is begun only when a bit needs it, so a count of 0 adds nothing and the unused
        // low bits of the last byte stay zero.
        if (freeBits == 0) {
            bytes.push_back(0);
            freeBits = 8;
        }
        --freeBits;
        bytes.back() |= static_cast<std::uint8_t>((value >> bit & 1) << freeBits);
    }
}

std::vector<std::uint32_t> getCanonicalCodes(std::span<const int> lengths) {
    std::vector<std::uint32_t> codes(lengths.size());
    std::uint32_t code = 0;
    for (int length = 1; length <= 31; ++length) {
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] == length) codes[symbol] = code++;
        // The next length continues from the last code with a zero bit appended: lengths 1, 2, 2
        // give 0, then 10 and 11. Symbols of length 0 keep the value 0, which is no code of
        // theirs.
        code <<= 1;
    }
    return codes;
}

void writeCodeLengths(BitWriter& writer, std::span<const int> lengths) {
    writer.put(0, 1);
    if (lengths.size() <= 128) {
        writer.put(5, 5);
        for (std::size_t index = 0; index < lengths.size();) {
            writer.put(lengths[index], 5);
            if (lengths[index] != 0) {
                ++index;
                continue;
            }
            // The four-bit count holds the zeros after the first, so a field covers at most 16 and
            // longer runs are split.
            std::size_t zeros = 1;
            while (zeros < 16 && index + zeros < lengths.size() && lengths[index + zeros] == 0) ++zeros;
            writer.put(zeros - 1, 4);
            index += zeros;
        }
        return;
    }
    // With 128 entries the nested call takes the short layout and goes no deeper. As all 64 codes
    // of each small code have six bits, a canonical code equals its symbol's number, and the loop
    // below can write symbols directly.
    writeCodeLengths(writer, std::vector<int>(128, AUXILIARY_BITS));
    for (std::size_t index = 0; index < lengths.size();) {
        std::size_t run = 1;
        while (index + run < lengths.size() && lengths[index + run] == 0 && lengths[index] == 0) ++run;
        if (run >= 2)
            writeZeroRun(writer, run);
        else
            writer.put(lengths[index], AUXILIARY_BITS);
        index += run;
    }
}

SymbolWriter::SymbolWriter(std::span<const int> codeLengths)
    : lengths(codeLengths.begin(), codeLengths.end()), codes(getCanonicalCodes(codeLengths)) {}

SymbolWriter& SymbolWriter::literal(std::uint8_t byte) {
    writer.put(codes[byte], lengths[byte]);
    return *this;
}

SymbolWriter& SymbolWriter::match(int slot, int length) {
    int lengthCode = length - 1;
    int extraBits = 0;
    // Lengths 1 to 15 have a code of their own; longer ones share a code and differ in extra bits.
    // Length 7000 gives 12 extra bits, length code 26 and the value 7000 - 14 - 4096 = 2890.
    if (length > 15) {
        extraBits = 1;
        while (extraBits < 17 && (2 << extraBits) + 14 <= length) ++extraBits;
        lengthCode = std::min(extraBits + 14, 31);
    }
    // 256 literals and 32 length codes for each of 24 slots make the 1024 symbols of a file's
    // code.
    const int symbol = 256 + 32 * slot + lengthCode;
    writer.put(codes[symbol], lengths[symbol]);
    // For lengths below 15 the value is negative, which does no harm because extraBits is 0 then
    // and no bit is written.
    writer.put(length - 14 - (1 << extraBits), extraBits);
    return *this;
}

std::string writeCompressedFile(const CompressedFile& file) {
    const auto blockCount = static_cast<std::uint32_t>(file.blocks.size());
    BitWriter fields;
    // A full block is one more than its field can hold and is written as 0: 8192 & 8191 = 0 with
    // 13 bits.
    const std::uint32_t fieldMask = (1U << file.blockBits) - 1;
    for (const PackedBlock& block : file.blocks)
        fields.put((block.declaredSize != 0 ? block.declaredSize : block.bytes.size()) & fieldMask,
                   file.blockBits);
    fields.put(file.blocks.empty() ? 0 : file.blocks.back().rawSize & fieldMask, file.blockBits);
    for (const int distance : file.distances) fields.put(distance, file.blockBits);
    BitWriter lengths;
    writeCodeLengths(lengths, file.codeLengths);

    // The size counts the checksum's own four bytes, so the blocks start right at headerSize.
    const auto headerSize =
        static_cast<std::uint32_t>(80 + 8 * blockCount + fields.bytes.size() + lengths.bytes.size() + 4);
    std::string header(compressedFileSignature.begin(), compressedFileSignature.end());
    putBigEndian(header, headerSize, 4);
    putBigEndian(header, 0, 2);
    header += static_cast<char>(file.blockBits);
    header += static_cast<char>(24);
    putBigEndian(header, blockCount, 4);
    putBigEndian(header, 0x004001F5, 4);
    header.append(8 * blockCount, '\0');
    header.append(fields.bytes.begin(), fields.bytes.end());
    header.append(lengths.bytes.begin(), lengths.bytes.end());
    // The checksum is computed before the string grows; after that this pointer may no longer be
    // valid.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
    putBigEndian(header, computeCrc({bytes, header.size()}), 4);
    for (const PackedBlock& block : file.blocks) header.append(block.bytes.begin(), block.bytes.end());
    return header;
}

void patchHeader(std::string& file, std::size_t offset, std::uint32_t value, int size) {
    std::string field;
    putBigEndian(field, value, size);
    file.replace(offset, field.size(), field);
    // Read after the change, so that a patched size field also moves the checksum. A size beyond
    // the file puts it into the file's last four bytes. The file must reach past byte 67 and the
    // size must be at least 4, or the subtraction below would wrap.
    const std::size_t headerSize =
        static_cast<std::uint8_t>(file[64]) << 24 | static_cast<std::uint8_t>(file[65]) << 16 |
        static_cast<std::uint8_t>(file[66]) << 8 | static_cast<std::uint8_t>(file[67]);
    const std::size_t crcOffset = std::min(headerSize, file.size()) - 4;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    std::string crc;
    putBigEndian(crc, computeCrc({bytes, crcOffset}), 4);
    file.replace(crcOffset, 4, crc);
}

}  // namespace ostrelin
