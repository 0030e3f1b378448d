// Table files come from outside, so damaged ones are made here by the thousand: headers whose fields lie
// under a mended checksum, blocks with flipped bits or cut short, files too short or too long. Each must
// be refused, decode to something, or read as unknown; the sanitizers watch every access on the way.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "helpers.h"
#include "support/file.h"
#include "tablebase/compressed_writer.h"
#include "tablebase/decoder.h"
#include "tablebase/probe.h"
#include "tablebase/registry.h"

namespace ostrelin {
namespace {

using Random = std::mt19937_64;

std::uint64_t below(Random& random, std::uint64_t bound) {
    return bound == 0 ? 0 : random() % bound;
}

std::uint32_t getNumber(const std::string& file, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t index = offset; index < offset + 4; ++index)
        value = value << 8 | (index < file.size() ? static_cast<std::uint8_t>(file[index]) : 0);
    return value;
}

void putNumber(std::string& file, std::size_t offset, std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index)
        if (offset + index < file.size())
            file[offset + index] = static_cast<char>(value >> (8 * (size - 1 - index)));
}

void putBits(std::string& file, std::uint64_t bit, std::uint32_t value, int count) {
    for (int index = 0; index < count && (bit + index) / 8 < file.size(); ++index) {
        char& byte = file[(bit + index) / 8];
        const int mask = 0x80 >> ((bit + index) % 8);
        byte = static_cast<char>((value >> (count - 1 - index) & 1) != 0 ? byte | mask : byte & ~mask);
    }
}

// Where the header says its checksum lies, so that a damaged header still gets past it.
void mendChecksum(std::string& file) {
    const std::uint32_t headerSize = getNumber(file, 64);
    if (file.size() < 84 || headerSize < 84 || headerSize > file.size()) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    putNumber(file, headerSize - 4, computeCrc({bytes, headerSize - 4}), 4);
}

// A number near the one a field holds, or one of the values that break careless arithmetic.
std::uint32_t nearOrExtreme(Random& random, std::uint32_t value) {
    constexpr std::array<std::uint32_t, 6> extremes = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    if (below(random, 3) == 0) return extremes[below(random, extremes.size())];
    return value + static_cast<std::uint32_t>(below(random, 129)) - 64;
}

void damageOnce(std::string& file, Random& random) {
    const std::uint32_t headerSize = getNumber(file, 64);
    const std::size_t headerEnd = std::min<std::size_t>(headerSize, file.size());
    const int blockBits = file.size() > 70 ? static_cast<std::uint8_t>(file[70]) : 0;
    const std::uint64_t blockCount = getNumber(file, 72);
    const std::uint64_t fieldsStart = 80 + 8 * blockCount;
    const auto flipBits = [&](std::size_t from, std::size_t to, int flips) {
        for (int flip = 0; flip < flips && from < to; ++flip) {
            const std::size_t offset = from + below(random, to - from);
            file[offset] = static_cast<char>(file[offset] ^ (1 << below(random, 8)));
        }
    };
    switch (below(random, 10)) {
        case 0: putNumber(file, 64, nearOrExtreme(random, headerSize), 4); break;
        case 1: putNumber(file, 72, nearOrExtreme(random, static_cast<std::uint32_t>(blockCount)), 4); break;
        case 2:
            if (file.size() > 70) file[70] = static_cast<char>(below(random, 18));
            break;
        case 3: {
            // A packed size, the last block's raw size or a match distance.
            if (blockBits == 0 || blockBits > 16) break;
            const std::uint64_t field = below(random, blockCount + 25);
            const std::uint32_t extremes[] = {0, 1, (1U << blockBits) - 1,
                                              static_cast<std::uint32_t>(random())};
            putBits(file, 8 * fieldsStart + field * blockBits,
                    extremes[below(random, 4)] & ((1U << blockBits) - 1), blockBits);
            break;
        }
        case 4:
            flipBits(std::min<std::size_t>(fieldsStart, headerEnd), headerEnd, 1 + below(random, 3));
            break;
        case 5:
        case 6: flipBits(headerEnd, file.size(), 1 + below(random, 8)); break;
        case 7: {
            // A run of equal bytes in the blocks.
            if (file.size() <= headerEnd) break;
            const std::size_t offset = headerEnd + below(random, file.size() - headerEnd);
            const std::size_t length = std::min<std::size_t>(1 + below(random, 64), file.size() - offset);
            std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(offset), length,
                        static_cast<char>(random()));
            break;
        }
        case 8:
            file.resize(below(random, 2) == 0
                            ? below(random, file.size())
                            : file.size() - std::min<std::size_t>(file.size(), 1 + below(random, 17)));
            break;
        default:
            file.append(1 + below(random, 9000), static_cast<char>(below(random, 2) == 0 ? 0 : random()));
    }
}

std::string damage(std::string file, Random& random) {
    const int times = 1 + static_cast<int>(below(random, 3));
    for (int time = 0; time < times; ++time) damageOnce(file, random);
    if (below(random, 20) != 0) mendChecksum(file);
    return file;
}

// One block of random literals and matches, through distances that may reach before the block or be 0,
// overlapping, stopping short of the block or running past it.
std::string makeWildFile(Random& random) {
    CompressedFile file;
    for (int& distance : file.distances)
        distance = static_cast<int>(below(random, 3) == 0 ? below(random, 4) : below(random, 8192));
    SymbolWriter writer(file.codeLengths);
    const int rawSize = 1 + static_cast<int>(below(random, COMPRESSED_BLOCK_SIZE));
    for (int produced = 0; produced < rawSize - 30 + static_cast<int>(below(random, 60));) {
        if (below(random, 3) == 0) {
            writer.literal(static_cast<std::uint8_t>(random()));
            ++produced;
            continue;
        }
        const int length =
            1 + static_cast<int>(below(random, 2) == 0 ? below(random, 16) : below(random, 140000));
        writer.match(static_cast<int>(below(random, 24)), length);
        produced += length;
    }
    std::vector<std::uint8_t> bytes = writer.finish();
    bytes.resize(std::min<std::size_t>(bytes.size(), COMPRESSED_BLOCK_SIZE - 1));
    file.blocks = {{bytes, rawSize}};
    return writeCompressedFile(file);
}

bool isDataFault(DecodeResult result) {
    return getDecodeErrorKind(result) == DECODE_BROKEN_DATA ||
           getDecodeErrorKind(result) == DECODE_READ_ERROR;
}

constexpr std::array<const char*, 10> packedFiles = {
    "kpk.nbw.emd", "kpk.nbb.emd", "knk.nbw.emd", "knk.nbb.emd", "kbk.nbw.emd",
    "kbk.nbb.emd", "krk.nbw.emd", "krk.nbb.emd", "kqk.nbw.emd", "kqk.nbb.emd"};

TEST(DamagedFiles, AreRefusedOrDecodedWithinTheirBlocks) {
    std::vector<std::string> originals;
    for (const char* name : packedFiles)
        originals.push_back(readFile(getDataPath(std::string("tables/packed/") + name)));

    // Every outcome must be reached, or the damage would not be testing what it should.
    int refusedHeaders = 0, refusedBlocks = 0, wholeFiles = 0;
    for (int round = 0; round < 3000; ++round) {
        Random random(round);
        const std::uint64_t base = below(random, originals.size() + 2);
        std::string content = base < originals.size() ? originals[base] : makeWildFile(random);
        if (base < originals.size() || below(random, 2) == 0) content = damage(content, random);
        const File file(std::tmpfile());
        ASSERT_TRUE(file) << round;
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file.get()), content.size()) << round;
        std::rewind(file.get());

        HeapObject<DecodeInfo> info;
        const DecodeResult opened = openCompressedFile(info, file.get());
        if (opened != 0) {
            EXPECT_TRUE(isDataFault(opened)) << "round " << round << " code " << opened;
            ++refusedHeaders;
            continue;
        }
        // Registration takes no other block size, and the decode block has room for no larger one.
        if (info->blockSize != COMPRESSED_BLOCK_SIZE) {
            ++refusedHeaders;
            continue;
        }
        // The output has the room that a block and its slack need, not a byte more.
        std::vector<std::uint8_t> output(static_cast<std::size_t>(info->blockSize) + DECODE_OUTPUT_SLACK);
        DecodeBlock block;
        initDecodeBlock(block, output);
        bool whole = true;
        for (int index = 0; index < info->blockCount; ++index) {
            DecodeResult result = readCompressedBlock(block, *info, file.get(), index);
            // Part of the block first, then the rest, as a caller may ask.
            if (result == 0 && block.rawSize > 1) result = decodeBlockTo(block, *info, block.rawSize / 2);
            if (result == 0) result = decodeBlockTo(block, *info, block.rawSize);
            if (result != 0) {
                EXPECT_TRUE(isDataFault(result))
                    << "round " << round << " block " << index << " code " << result;
                whole = false;
            }
        }
        whole ? ++wholeFiles : ++refusedBlocks;
    }
    EXPECT_GT(refusedHeaders, 100);
    EXPECT_GT(refusedBlocks, 100);
    EXPECT_GT(wholeFiles, 100);
}

// Runs the registration and reads in a child process, since a broken file ends the program.
struct ChildOutcome {
    int status = 0;
    std::string printed;
};

template <typename Work>
ChildOutcome runInChild(Work work) {
    std::fflush(stdout);
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        alarm(30);  // an endless loop ends the child by its signal
        std::_Exit(work());
    }
    close(channel[1]);
    ChildOutcome outcome;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.printed.append(buffer, got);
    close(channel[0]);
    waitpid(child, &outcome.status, 0);
    return outcome;
}

TEST(DamagedFiles, EndRegistrationWithTheirMessageOrReadAsUnknown) {
    const TemporaryDirectory directory;
    const auto rows = readRows("table-probe.tsv");
    int refused = 0, registered = 0;
    for (int round = 0; round < 60; ++round) {
        Random random(1000 + round);
        const char* name = packedFiles[below(random, packedFiles.size())];
        const std::string content =
            damage(readFile(getDataPath(std::string("tables/packed/") + name)), random);
        std::filesystem::remove_all(directory.path / "tables");
        std::filesystem::create_directory(directory.path / "tables");
        writeFile(directory.path / "tables" / name, content);

        const ChildOutcome outcome = runInChild([&] {
            if (initializeTablebases((directory.path / "tables").string()) != 0) return 2;
            // Every block of every side, then the positions: a value is a draw or a mate distance.
            for (int id = 1; id <= 5; ++id)
                for (const Color side : {WHITE, BLACK})
                    for (std::uint64_t index = 0; index < getTablebaseDescriptor(id).entries[side] + 8192;
                         index += 4093) {
                        const int value = readTablebaseValue(id, side, index);
                        if (value != TABLEBASE_BROKEN && (value < -32766 || value > 32766)) return 3;
                    }
            for (const auto& row : rows) {
                const int value = probeTablebase(positionFrom(row[0]));
                if (value != TABLEBASE_NO_VALUE && (value < VALUE_MATED || value > VALUE_MATE)) return 4;
            }
            return 0;
        });
        const bool ranThrough = WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
        const bool stopped = WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 1 &&
                             outcome.printed.starts_with("*** ") && outcome.printed.ends_with('\n');
        EXPECT_TRUE(ranThrough || stopped) << "round " << round << " " << name << " status " << outcome.status
                                           << " printed " << outcome.printed;
        refused += stopped;
        registered += ranThrough;
    }
    EXPECT_GT(refused, 10);
    EXPECT_GT(registered, 10);
}

// Memory that runs short is provoked in a child: its writable memory is capped at what it uses, and
// what the heap still holds is taken up first. The sanitizers' allocators keep their own reserves
// and take a failed request for a fault, so they are left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool heapIsOurs = false;
#else
constexpr bool heapIsOurs = true;
#endif

// Caps the writable memory of the process at what it has now and `more` bytes. The heaps that the
// threads of earlier tests left behind keep their room mapped and are made writable as they grow, which
// a limit of the address space would let pass: the malloc that the main heap can't meet goes to one of
// them.
//
// It is called when the heap may have nothing left to give, so it reads the count without the heap: the
// line "VmData:" of the process status, in kilobytes, which is what the limit is held against.
void capWritableMemory(std::uint64_t more) {
    std::array<char, 8192> status{};
    const int descriptor = ::open("/proc/self/status", O_RDONLY);
    ASSERT_GE(descriptor, 0);
    std::size_t length = 0;
    for (ssize_t part; length < status.size() &&
                       (part = ::read(descriptor, status.data() + length, status.size() - length)) > 0;)
        length += part;
    ::close(descriptor);
    const std::string_view text(status.data(), length);
    constexpr std::string_view key = "\nVmData:";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string_view::npos) << text;
    const std::string_view rest = text.substr(at + key.size());
    const std::string_view number = rest.substr(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::uint64_t kilobytes = 0;
    ASSERT_EQ(std::from_chars(number.data(), number.data() + number.size(), kilobytes).ec, std::errc{})
        << text;
    // Only the soft limit, which may be raised again.
    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = kilobytes * 1024 + more;
    setrlimit(RLIMIT_DATA, &limit);
}

// From now on the process gets no more than `more` bytes of writable memory beyond what it has. An
// earlier test that freed much leaves that room in the heaps, where it would meet a large request
// without any new memory; so what they hold free in large pieces is taken first, under a cap at what
// the process has. Smaller pieces stay for the small requests.
void limitWritableMemory(std::uint64_t more) {
    capWritableMemory(0);
    [[maybe_unused]] static void* volatile taken;  // where the compiler must assume that it is used
    for (void* piece; (piece = std::malloc(64 << 10)) != nullptr;) taken = piece;
    capWritableMemory(more);
}

// Takes every piece of the heap that is left; with `sparePage`, all but one piece of a page between two
// taken ones, which small requests may share but no larger one can have.
void exhaustHeap(bool sparePage) {
    // Kept where the compiler must assume that they are used.
    static std::array<void* volatile, 1 << 16> pages;
    [[maybe_unused]] static void* volatile rest;
    std::size_t taken = 0;
    for (void* page; taken < pages.size() && (page = std::malloc(4096)) != nullptr; ++taken)
        pages[taken] = page;
    if (sparePage) {
        if (taken >= 3) std::free(pages[taken - 2]);
        return;
    }
    for (std::size_t size = 4096; size > 0; size -= 8)
        for (void* piece; (piece = std::malloc(size)) != nullptr;) rest = piece;
}

// A compressed file whose header says it holds `blocks` blocks of 2^blockBits bytes and is `headerSize`
// bytes long, all zeros but its first fields and, when asked for, a code without symbols and a checksum
// that fit. The file has holes where the zeros are.
void writeLargeHeader(const std::filesystem::path& path, std::uint32_t blocks, std::uint32_t headerSize,
                      bool withChecksum, int blockBits = 13) {
    std::string start(compressedFileSignature.begin(), compressedFileSignature.end());
    start.resize(80);
    putNumber(start, 64, headerSize, 4);
    start[70] = static_cast<char>(blockBits);
    start[71] = 24;
    putNumber(start, 72, blocks, 4);
    putNumber(start, 76, 0x004001F5, 4);
    const std::uint64_t codeStart = 80 + 8ULL * blocks + (blockBits * (blocks + 25ULL) + 7) / 8;
    constexpr std::uint8_t noSymbols = 0x80;
    std::string checksum(4, '\0');
    if (withChecksum) {
        std::vector<std::uint8_t> header(headerSize - 4);
        std::copy(start.begin(), start.end(), header.begin());
        header[codeStart] = noSymbols;
        putNumber(checksum, 0, computeCrc(header), 4);
    }
    std::ofstream file(path, std::ios::binary);
    file << start;
    if (withChecksum) {
        file.seekp(static_cast<std::streamoff>(codeStart));
        file.put(static_cast<char>(noSymbols));
    }
    file.seekp(headerSize - 4);
    file << checksum;
}

TEST(DamagedFiles, MemoryShortageEndsRegistrationWithItsMessage) {
    if (!heapIsOurs) GTEST_SKIP() << "the sanitizers' allocators do not fail softly";
    const TemporaryDirectory directory;
    const auto make = [&](const char* name) {
        std::filesystem::create_directory(directory.path / name);
        return (directory.path / name).string();
    };
    const std::string packed = make("packed"), plain = make("plain"), empty = make("empty");
    const std::string header = make("header"), sizes = make("sizes");
    std::filesystem::copy_file(getDataPath("tables/packed/kpk.nbw.emd"), packed + "/kpk.nbw.emd");
    std::filesystem::copy_file(getDataPath("tables/plain/kpk.nbw"), plain + "/kpk.nbw");
    // A header of 1 GiB; a header of 77 MiB, whose list of 2^23 block sizes needs another 32 MiB.
    writeLargeHeader(header + "/kpk.nbw.emd", 1000, 1 << 30, false);
    constexpr std::uint32_t manyBlocks = 1 << 23;
    constexpr std::uint32_t largeHeader = 80 + 8 * manyBlocks + (13 * (manyBlocks + 25) + 7) / 8 + 64;
    writeLargeHeader(sizes + "/kpk.nbw.emd", manyBlocks, largeHeader, true);

    const struct {
        const char* what;
        std::function<void()> prepare;  // in the child, after the registry was emptied
        std::string path;
        std::string message;
    } cases[] = {
        {"the header", [] { limitWritableMemory(64 << 20); }, header,
         "*** Unable to read " + header + "/kpk.nbw.emd - out of memory\n"},
        {"the block sizes", [] { limitWritableMemory(largeHeader + (16 << 20)); }, sizes,
         "*** Unable to read " + sizes + "/kpk.nbw.emd - out of memory\n"},
        // A registration that finds no table still needs the decode block once a packed one was seen.
        {"the decode block",
         [&] {
             registerTablebases(packed);
             registerTablebases(std::nullopt);
             limitWritableMemory(0);
             exhaustHeap(true);
         },
         empty, "*** Cannot allocate decode block: error code 205317\n"},
        {"a file name",
         [] {
             limitWritableMemory(0);
             exhaustHeap(false);
         },
         plain, "*** Cannot allocate "},
    };
    for (const auto& [what, prepare, path, message] : cases) {
        const ChildOutcome outcome = runInChild([&] {
            registerTablebases(std::nullopt);
            prepare();
            registerTablebases(path);
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 1)
            << what << " status " << outcome.status << " printed " << outcome.printed;
        EXPECT_TRUE(outcome.printed.starts_with(message)) << what << " printed " << outcome.printed;
        if (outcome.printed.starts_with("*** Cannot allocate ") && outcome.printed != message) {
            EXPECT_TRUE(outcome.printed.ends_with(" bytes of memory\n"))
                << what << " printed " << outcome.printed;
        }
    }
}

// The offsets of the blocks are the last memory that a header takes, and lacking them is a failure of its
// own. 2^25 blocks of two bytes need 8 MiB for the offsets of every 16th block and 64 MiB for the rest:
// more than the heap of any thread's arena holds, so that no arena left by earlier threads can serve it.
TEST(DamagedFiles, MemoryShortageForTheBlockOffsetsHasItsOwnCode) {
    if (!heapIsOurs) GTEST_SKIP() << "the sanitizers' allocators do not fail softly";
    const TemporaryDirectory directory;
    constexpr std::uint32_t blocks = 1 << 25;
    constexpr std::uint32_t headerSize = 80 + 8 * blocks + (blocks + 25 + 7) / 8 + 64;
    const std::filesystem::path path = directory.path / "kpk.nbw.emd";
    writeLargeHeader(path, blocks, headerSize, true, 1);

    const ChildOutcome outcome = runInChild([&] {
        const File file = openFile(path.c_str(), "rb");
        limitWritableMemory(headerSize + 4 * (blocks + 1) + (32 << 20));
        HeapObject<DecodeInfo> info;
        std::printf("%d", openCompressedFile(info, file.get()));
        std::fflush(stdout);
        return 0;
    });
    EXPECT_EQ(outcome.printed, std::to_string(691 * 256 + DECODE_OUT_OF_MEMORY));
}

}  // namespace
}  // namespace ostrelin
