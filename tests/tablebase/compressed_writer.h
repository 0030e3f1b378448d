// Writes small compressed table files, so that the tests can say exactly which symbols, matches and
// header fields a file holds, and damage any of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrelin {

struct BitWriter {
    std::vector<std::uint8_t> bytes;
    int freeBits = 0;  // unused low bits of the last byte

    // Appends the low `count` bits of value, the highest first; up to 32.
    void put(std::uint64_t value, int count);
};

// The codes of a canonical code with these lengths, by symbol.
std::vector<std::uint32_t> getCanonicalCodes(std::span<const int> lengths);

// Code lengths as the reader expects them: for up to 128 symbols each in a field of fixed width,
// zeros in runs; for more, coded with two small codes of six-bit symbols, zeros in runs.
void writeCodeLengths(BitWriter& writer, std::span<const int> lengths);

// A block's symbol stream under a given code.
struct SymbolWriter {
    explicit SymbolWriter(std::span<const int> lengths);

    SymbolWriter& literal(std::uint8_t byte);
    // A match of the slot's distance; `length` 1-131085 is turned into its code and extra bits.
    SymbolWriter& match(int slot, int length);
    std::vector<std::uint8_t> finish() { return writer.bytes; }

    std::vector<int> lengths;
    std::vector<std::uint32_t> codes;
    BitWriter writer;
};

struct PackedBlock {
    std::vector<std::uint8_t> bytes;
    int rawSize = 8192;
    std::size_t declaredSize = 0;  // the packed size that the header gives, when not that of the bytes
};

struct CompressedFile {
    int blockBits = 13;
    std::array<int, 24> distances{};
    std::vector<int> codeLengths = std::vector<int>(1024, 10);  // every symbol ten bits
    std::vector<PackedBlock> blocks;
};

// The header, with its checksum, followed by the blocks.
std::string writeCompressedFile(const CompressedFile& file);

// Puts a big-endian number into the header and mends the checksum, so that only that field lies.
void patchHeader(std::string& file, std::size_t offset, std::uint32_t value, int size);

}  // namespace ostrelin
