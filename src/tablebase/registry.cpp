#include "tablebase/registry.h"

#include <sys/types.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "support/io.h"
#include "tablebase/cache.h"
#include "tablebase/enumeration.h"

namespace ostrelin {
namespace {

// The names under which a table file is looked for, in this order. X is the directory, the class name,
// the part for a split class, and ".nbw" or ".nbb" for the side to move.
struct FileNameTrial {
    bool compressed;
    std::string_view beforeSide;  // what stands for the '.' before "nbw" or "nbb"
    std::string_view suffix;
    bool forSplitClasses;
    int largestId;
};

constexpr int LARGEST_FIVE_MEN_ID = 145;
constexpr int LARGEST_ID = TABLEBASE_CLASS_COUNT - 1;

constexpr std::array<FileNameTrial, 5> fileNameTrials = {{
    {false, ".", "", true, LARGEST_ID},              // X
    {true, ".", ".emd", true, LARGEST_ID},           // X.emd
    {true, "_", ".emd", false, LARGEST_ID},          // krk_nbw.emd
    {true, "_", "_emd", false, LARGEST_ID},          // krk_nbw_emd
    {true, "", ".emd", false, LARGEST_FIVE_MEN_ID},  // krknbw.emd
}};

std::array<ByColor<TableSide>, TABLEBASE_CLASS_COUNT> registry;

HeapObject<DecodeBlock> decodeBlock;

// Compressed files registered since the program started; once there was one, a decode block is needed.
int compressedFileCount = 0;

// A broken table file is not something to play on with: the message goes straight to the console.
[[gnu::format(printf, 1, 2)]] [[noreturn]] void exitWithMessage(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    exitProgram(1);
}

char getPartCharacter(int part) {
    return static_cast<char>(part < 10 ? '0' + part : 'a' + part - 10);
}

TablePath getFileName(std::string_view directory, const TablebaseDescriptor& descriptor, Color side, int part,
                      const FileNameTrial& trial) {
    TablePath name(directory);
    if (!name.empty() && !name.ends_with('/')) name += '/';
    name += descriptor.name;
    if (hasFlag(descriptor, TABLEBASE_SPLIT)) name += {'.', getPartCharacter(part)};
    name += trial.beforeSide;
    name += side == WHITE ? "nbw" : "nbb";
    name += trial.suffix;
    return name;
}

// Ends the program when a file does not hold as many entries as its side of the class.
void checkTablebaseSize(const TablebaseDescriptor& descriptor, Color side, std::uint64_t count,
                        const TablePath& path) {
    const std::uint64_t entries = descriptor.entries[side];
    if (entries == 0) return;
    std::uint64_t fullSize = entries;
    std::uint64_t remainder = entries;
    if (hasFlag(descriptor, TABLEBASE_SPLIT)) {
        // Any part may be a whole part or the rest.
        fullSize = std::uint64_t{1} << (hasFlag(descriptor, TABLEBASE_16BIT) ? 30 : 31);
        remainder = entries % fullSize;
    }
    if (count != fullSize && count != remainder)
        exitWithMessage("*** %s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", path.c_str(), fullSize,
                        remainder, count);
}

const char* describeReadError(DecodeResult result) {
    switch (getDecodeErrorKind(result)) {
        case DECODE_READ_ERROR: return "read error\n";
        case DECODE_OUT_OF_MEMORY: return "out of memory\n";
        case DECODE_BROKEN_DATA: return "file broken\n";
        default: return nullptr;
    }
}

HeapObject<DecodeInfo> checkCompressedFile(const TablebaseDescriptor& descriptor, Color side, std::FILE* file,
                                           const TablePath& path) {
    ++compressedFileCount;
    HeapObject<DecodeInfo> info;
    if (const DecodeResult result = openCompressedFile(info, file)) {
        if (const char* text = describeReadError(result))
            exitWithMessage("*** Unable to read %s - %s", path.c_str(), text);
        exitWithMessage("*** Unable to read %s - error %d\n", path.c_str(), result);
    }
    if (info->blockSize != COMPRESSED_BLOCK_SIZE)
        exitWithMessage("*** %s: Unsupported block size %d\n", path.c_str(), info->blockSize);
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(info->blockCount - 1) * info->blockSize + info->lastBlockSize;
    checkTablebaseSize(descriptor, side, hasFlag(descriptor, TABLEBASE_16BIT) ? bytes / 2 : bytes, path);
    return info;
}

// Plain files of two-byte entries, and those of sides with 2^31 entries or more, are taken as they are.
void checkPlainFile(const TablebaseDescriptor& descriptor, Color side, std::FILE* file,
                    const TablePath& path) {
    if (hasFlag(descriptor, TABLEBASE_16BIT) || descriptor.entries[side] >= std::uint64_t{1} << 31) return;
    if (fseeko(file, 0, SEEK_END) != 0) exitWithMessage("*** Seek in %s failed\n", path.c_str());
    const off_t length = ftello(file);
    if (length < 0) exitWithMessage("*** Seek in %s failed\n", path.c_str());
    checkTablebaseSize(descriptor, side, static_cast<std::uint64_t>(length), path);
}

// True when the file of the part is registered now or was before; false when the directory has none.
bool registerTablebaseFile(std::string_view directory, int id, Color side, int part) {
    if (isTablebaseFileRegistered(id, side, part)) return true;
    const TablebaseDescriptor& descriptor = getTablebaseDescriptor(id);
    const bool split = hasFlag(descriptor, TABLEBASE_SPLIT);
    TablePath path;
    File file;
    const FileNameTrial* opened = nullptr;
    for (const FileNameTrial& trial : fileNameTrials) {
        if ((split && !trial.forSplitClasses) || id > trial.largestId) continue;
        path = getFileName(directory, descriptor, side, part, trial);
        file = openFile(path.c_str(), "rb");
        if (file) {
            opened = &trial;
            break;
        }
    }
    if (!opened) return false;

    HeapObject<DecodeInfo> info;
    if (opened->compressed)
        info = checkCompressedFile(descriptor, side, file.get(), path);
    else
        checkPlainFile(descriptor, side, file.get(), path);
    file.reset();
    if (!enterTableIdInTree(descriptor)) exitWithMessage("*** Unable to register %s\n", path.c_str());

    TableSide& tableSide = getTableSide(id, side);
    tableSide.parts[part].fileName = path;
    tableSide.parts[part].decodeInfo = std::move(info);
    if (!tableSide.chainHeads) tableSide.chainHeads = allocateOrExit<CacheChains>();
    return true;
}

// Registers the parts of a side in turn, up to the first that the directory lacks.
bool registerTableSide(std::string_view directory, int id, Color side) {
    const int parts = getNumberOfParts(getTablebaseDescriptor(id), side);
    for (int part = 0; part < parts; ++part)
        if (!registerTablebaseFile(directory, id, side, part)) break;
    return isTablebaseFileRegistered(id, side, 0);
}

void emptyRegistry() {
    for (ByColor<TableSide>& sides : registry)
        for (TableSide& side : sides) side = TableSide{};
    decodeBlock.reset();
}

int getNumberOfMen(int largestId) {
    if (largestId > LARGEST_FIVE_MEN_ID) return 6;
    if (largestId > 35) return 5;
    if (largestId > 5) return 4;
    return largestId > 0 ? 3 : 0;
}

}  // namespace

void exitForLackOfMemory(std::size_t bytes) {
    exitWithMessage("*** Cannot allocate %zu bytes of memory\n", bytes);
}

TableSide& getTableSide(int id, Color side) {
    return registry[id][getStoredSide(getTablebaseDescriptor(id), side)];
}

bool isTablebaseFileRegistered(int id, Color side, int part) {
    return !getTableSide(id, side).parts[part].fileName.empty();
}

bool isTablebaseSideRegistered(int id, Color side) {
    const int parts =
        getNumberOfParts(getTablebaseDescriptor(id), getStoredSide(getTablebaseDescriptor(id), side));
    for (int part = 0; part < parts; ++part)
        if (isTablebaseFileRegistered(id, side, part)) return true;
    return false;
}

DecodeBlock* getDecodeBlock() {
    return decodeBlock.get();
}

int registerTablebases(std::optional<std::string_view> pathList) {
    closeTablebaseFiles();
    initEnumerationTables();
    initTableIdTree();
    emptyRegistry();
    if (!pathList) return 0;

    int largestId = 0;
    std::string_view rest = *pathList;
    for (bool more = true; more;) {
        const std::size_t end = rest.find_first_of(",:;");
        more = end != std::string_view::npos;
        const std::string_view directory = rest.substr(0, end);
        if (more) rest.remove_prefix(end + 1);
        for (int id = 1; id < TABLEBASE_CLASS_COUNT; ++id) {
            if (registerTableSide(directory, id, WHITE)) largestId = std::max(largestId, id);
            if (!hasFlag(getTablebaseDescriptor(id), TABLEBASE_SYMMETRIC) &&
                registerTableSide(directory, id, BLACK))
                largestId = std::max(largestId, id);
        }
    }

    if (compressedFileCount != 0 && !decodeBlock) {
        if (const DecodeResult result = allocateDecodeBlock(decodeBlock))
            exitWithMessage("*** Cannot allocate decode block: error code %d\n", result);
    }
    return getNumberOfMen(largestId);
}

}  // namespace ostrelin
