// The transposition table: what is known about positions that were searched before. All search threads
// use it at once without a lock.
#pragma once

#include <bit>
#include <optional>

#include "ostrelin.h"
#include "support/memory.h"
#include "support/relaxed.h"

namespace ostrelin {

enum HashFlag : std::uint8_t { HASHVALUE_UPPER_LIMIT, HASHVALUE_EXACT, HASHVALUE_LOWER_LIMIT };

constexpr int NO_DRAFT = -128;

// What an entry says; as it stands here, that of an empty one.
struct HashData {
    std::int16_t value = VALUE_MATE;  // see calculateStoredValue()
    std::int8_t draft = NO_DRAFT;     // how many plies deep the position was searched
    std::int8_t moveDraft = NO_DRAFT;
    std::uint16_t bestMove = NO_MOVE;
    std::uint8_t date = 0;
    HashFlag flag = HASHVALUE_UPPER_LIMIT;
};

constexpr std::uint64_t constructHashentryData(HashData data) {
    return std::bit_cast<std::uint64_t>(data);
}

// `key` is the position's key XOR `data`, so an entry torn by two writers matches no position.
struct Hashentry {
    Relaxed<std::uint64_t> key;
    Relaxed<std::uint64_t> data;
};

// A key's bucket is the four entries from its index on, so neighbouring buckets overlap.
constexpr int BUCKET_SIZE = 4;

struct Hashtable {
    LargeArray<Hashentry> table;
    std::size_t tableSize = 0;
    std::size_t hashMask = 0;
    Relaxed<std::uint8_t> date;                                   // counts searches, modulo 16
    alignas(CACHE_LINE_SIZE) Relaxed<std::uint64_t> entriesUsed;  // in the current search
};

extern Hashtable mainHashtable;

// Gives the main table its first size, 4 MB.
void initializeModuleHash();

// An empty table with 2^exponent buckets. False, with the table as it was, when there is no room.
[[nodiscard]] bool resizeHashtable(Hashtable& hashtable, int exponent);

// The number of buckets of the largest table that fits, as a power of two.
int getHashtableExponent(int megabytes);

// Sizes the main table to the largest power of two that fits. No search may be running.
void setHashtableSize(int megabytes);

void resetHashtable(Hashtable& hashtable);
void incrementDate(Hashtable& hashtable);

inline Hashentry* getBucket(const Hashtable& hashtable, std::uint64_t key) {
    return &hashtable.table[key & hashtable.hashMask];
}

// A bucket lies on one cache line or two.
inline void prefetchBucket(const Hashtable& hashtable, std::uint64_t key) {
    __builtin_prefetch(getBucket(hashtable, key));
    __builtin_prefetch(getBucket(hashtable, key) + BUCKET_SIZE - 1);
}

// A hit is given today's date, which protects it from being replaced.
std::optional<HashData> getHashentry(Hashtable& hashtable, std::uint64_t key);

// True when it took an entry that the current search had not used yet.
bool storeHashentry(Hashtable& hashtable, std::uint64_t key, int value, int draft, Move move, HashFlag flag);

constexpr HashFlag getHashFlag(int value, int alpha, int beta) {
    return value <= alpha ? HASHVALUE_UPPER_LIMIT : value >= beta ? HASHVALUE_LOWER_LIMIT : HASHVALUE_EXACT;
}

// The search counts mates from the root, the table from the position, which may come up at any ply.
constexpr int calculateStoredValue(int value, int ply) {
    return value >= VALUE_MATE_LIMIT ? value + ply : value <= -VALUE_MATE_LIMIT ? value - ply : value;
}

constexpr int calculateEffectiveValue(int value, int ply) {
    return calculateStoredValue(value, -ply);
}

// Whether a value with this flag makes a search with the window (alpha, beta) needless.
constexpr bool settlesWindow(HashFlag flag, int value, int alpha, int beta) {
    return flag == HASHVALUE_EXACT || (flag == HASHVALUE_UPPER_LIMIT ? value <= alpha : value >= beta);
}

}  // namespace ostrelin
