#include "tablebase/probe.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>

#include "support/io.h"
#include "tablebase/registry.h"
#include "tablebase/table_index.h"

namespace ostrelin {
namespace {

// One probe at a time reads the cache, the files and the decode block.
std::mutex tablebaseLock;

std::atomic<bool> tablebasesAvailable = false;

constexpr std::uint32_t DEFAULT_CACHE_MEGABYTES = 4;

// Stored values: a win in 32767 - v moves, a loss in v + 32766 moves.
constexpr int WIN_BASE = 32767;
constexpr int LOSS_BASE = 32766;

// One-byte entries hold wins and losses of up to 127 moves, with 127 for unknown.
constexpr int BYTE_VALUE_OFFSET = 32640;
constexpr int BYTE_UNKNOWN = 127;

// Seven losses in 127 moves that the one-byte entries of this side cannot hold.
constexpr int KPPKP = 36;
constexpr int LOSS_IN_127_MOVES = -32639;
constexpr std::array<std::uint64_t, 7> kppkpLossesIn127 = {56802428, 56811076, 56849992, 56858640,
                                                           59592489, 67775659, 71071628};

constexpr int ENTRIES_PER_BYTE_BLOCK_BITS = 13;
constexpr int ENTRIES_PER_WORD_BLOCK_BITS = 12;

constexpr std::array<Piece, 5> tableKinds = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

int convertByte(int stored) {
    switch (stored) {
        case 0: return 0;
        case BYTE_UNKNOWN: return TABLEBASE_BROKEN;
        case -128: return BYTE_VALUE_OFFSET;   // a win in 127 moves
        case -127: return -BYTE_VALUE_OFFSET;  // a loss in 126 moves
        default: return stored > 0 ? stored + BYTE_VALUE_OFFSET : stored - BYTE_VALUE_OFFSET;
    }
}

// A two-byte entry whose distance would turn a win into a loss on the search's scale, or that lies
// below the losses, is no distance to mate at all.
bool isPossibleWordValue(int value) {
    if (value > 0) return mateDistanceToScore(WIN_BASE - value) > 0;
    if (value < 0) return value >= -LOSS_BASE && mateDistanceToScore(-(value + LOSS_BASE)) < 0;
    return true;
}

int readWordValue(int id, Color side, std::uint64_t index) {
    const auto block = static_cast<std::uint32_t>(index >> ENTRIES_PER_WORD_BLOCK_BITS);
    const int offset = 2 * static_cast<int>(index & ((1U << ENTRIES_PER_WORD_BLOCK_BITS) - 1));
    const int low = getCachedByte(id, side, block, offset);
    if (low == TABLEBASE_BROKEN) return low;
    const int high = getCachedByte(id, side, block, offset + 1);
    if (high == TABLEBASE_BROKEN) return high;
    const int value = high * 256 + (low & 255);
    return isPossibleWordValue(value) ? value : TABLEBASE_BROKEN;
}

// The squares of the set from the highest down; their number is the result.
int collectSquares(Bitboard set, Square* squares) {
    int count = 0;
    for (Square square; (square = getLastSquare(set)) != NO_SQUARE;) squares[count++] = square;
    return count;
}

// The en-passant square when a pawn of the side to move can take there.
Square getEnPassantCapture(const Position& position) {
    if (position.enPassantSquare == NO_SQUARE) return NO_EN_PASSANT;
    const Bitboard pawns = getPieces(position, PAWN, position.activeColor);
    const Bitboard attacks =
        position.activeColor == WHITE ? getPawnAttacks<WHITE>(pawns) : getPawnAttacks<BLACK>(pawns);
    return (attacks & squareBit(position.enPassantSquare)) != 0 ? position.enPassantSquare : NO_EN_PASSANT;
}

// Fills the lists and counts of a position's men; false when no table can hold them.
bool collectMen(const Position& position, ByColor<PieceSquareList>& lists, MaterialCounts& counts) {
    if (std::popcount(position.allPieces) > 2 + MAX_TABLE_MEN) return false;
    for (const Color color : {WHITE, BLACK}) {
        for (std::size_t kind = 0; kind < tableKinds.size(); ++kind) {
            const Bitboard men = getPieces(position, tableKinds[kind], color);
            if (std::popcount(men) > SLOTS_PER_KIND) return false;
            counts[5 * color + kind] = collectSquares(men, &lists[color][getFirstSlot(tableKinds[kind])]);
        }
        lists[color][KING_SLOT] = position.kingSquare[color];
    }
    return true;
}

}  // namespace

int initializeModuleTablebase(const std::optional<std::string>& pathList) {
    return pathList ? initializeTablebases(*pathList) : 0;
}

int initializeTablebases(std::string_view pathList) {
    if (registerTablebases(pathList) <= 0) {
        logDebug("### Error while looking for tablebases in %s ###\n", std::string(pathList).c_str());
        tablebasesAvailable = false;
        return -1;
    }
    if (setTablebaseCacheSize(DEFAULT_CACHE_MEGABYTES) != 0) {
        closeTablebaseFiles();
        return -1;
    }
    tablebasesAvailable = true;
    return 0;
}

bool areTablebasesAvailable() {
    return tablebasesAvailable.load(std::memory_order_relaxed);
}

int readTablebaseValue(int id, Color side, std::uint64_t index) {
    const TablebaseDescriptor& descriptor = getTablebaseDescriptor(id);
    side = getStoredSide(descriptor, side);
    if (getCacheBlockCount() == 0 || !getTableSide(id, side).chainHeads) return TABLEBASE_BROKEN;
    // No file holds an entry beyond its side's count; such an index says nothing about the file.
    if (index >= descriptor.entries[side]) return TABLEBASE_BROKEN;
    if (hasFlag(descriptor, TABLEBASE_16BIT)) return readWordValue(id, side, index);
    if (id == KPPKP && side == BLACK &&
        std::find(kppkpLossesIn127.begin(), kppkpLossesIn127.end(), index) != kppkpLossesIn127.end())
        return LOSS_IN_127_MOVES;
    const int stored =
        getCachedByte(id, side, static_cast<std::uint32_t>(index >> ENTRIES_PER_BYTE_BLOCK_BITS),
                      static_cast<int>(index & ((1U << ENTRIES_PER_BYTE_BLOCK_BITS) - 1)));
    return stored == TABLEBASE_BROKEN ? stored : convertByte(stored);
}

int probeTablebase(const Position& position) {
    ByColor<PieceSquareList> lists{};
    MaterialCounts counts{};
    if (!collectMen(position, lists, counts)) return TABLEBASE_NO_VALUE;
    int id = lookupTableId(counts);
    if (id == 0) return TABLEBASE_NO_VALUE;

    // A class stored with the colours the other way round is read with the lists exchanged and the
    // board mirrored top to bottom.
    Color side = position.activeColor;
    const bool invert = id < 0;
    if (invert) {
        id = -id;
        side = opponent(side);
    }
    const auto index =
        calculateTablebaseIndex(id, side, lists[invert ? BLACK : WHITE], lists[invert ? WHITE : BLACK],
                                getEnPassantCapture(position), invert);
    if (!index) return TABLEBASE_NO_VALUE;

    int value = TABLEBASE_BROKEN;
    {
        const std::lock_guard lock(tablebaseLock);
        if (!isTablebaseSideRegistered(id, side)) return TABLEBASE_NO_VALUE;
        value = readTablebaseValue(id, side, *index);
    }
    if (value == TABLEBASE_BROKEN) return TABLEBASE_NO_VALUE;
    if (value == 0) return 0;
    return value > 0 ? mateDistanceToScore(WIN_BASE - value) : mateDistanceToScore(-(value + LOSS_BASE));
}

}  // namespace ostrelin
