/*
 * Keeps search results in buckets of four entries and decides which entry gives way to a new one.
 * A lookup stamps its hit with the current date. A store updates the position's own entry if it
 * finds one, and otherwise overwrites the entry with the highest replacement score. Stepping the
 * date between searches makes older entries replaceable.
 */
#include "search/hashtable.h"

#include <algorithm>
#include <span>

#include "support/io.h"

namespace ostrelin {

Hashtable mainHashtable;

namespace {

constexpr int initialExponent = 18;
constexpr int maximumExponent = 56;
constexpr int dateMask = 15;

void writeEntry(Hashentry& entry, std::uint64_t key, HashData data) {
    const std::uint64_t word = constructHashentryData(data);
    entry.key = key ^ word;
    entry.data = word;
}

// A shallower result replaces a deeper one only when it pushes a bound further.
bool supersedes(HashData fresh, HashData old) {
    return fresh.draft >= static_cast<std::uint8_t>(old.draft) ||
           (fresh.flag == HASHVALUE_UPPER_LIMIT && fresh.value < old.value) ||
           (fresh.flag == HASHVALUE_LOWER_LIMIT && fresh.value > old.value);
}

// The oldest entry goes first, then the shallowest. Entries of the current search never score above 0.
int getReplacementScore(HashData data, int today) {
    // The draft takes off at most 255, so one step of age outweighs it. The mask handles the wrap:
    // today 2 and date 15 give (2 - 15) & 15 = 3 steps.
    return ((today - data.date) & dateMask) * 256 - static_cast<std::uint8_t>(data.draft);
}

}  // namespace

void initializeModuleHash() {
    if (!resizeHashtable(mainHashtable, initialExponent)) reportExhaustedMemory();
}

bool resizeHashtable(Hashtable& hashtable, int exponent) {
    const std::uint64_t buckets = std::uint64_t{1} << std::min(exponent, maximumExponent);
    // The last index needs a whole bucket too, hence three extra entries. The old table stays
    // untouched until this has succeeded.
    auto table = allocateLargeArray<Hashentry>(buckets + BUCKET_SIZE - 1);
    if (!table) return false;

    hashtable.table = std::move(table);
    hashtable.hashMask = static_cast<std::size_t>(buckets - 1);
    hashtable.tableSize = hashtable.hashMask + BUCKET_SIZE;
    resetHashtable(hashtable);
    return true;
}

int getHashtableExponent(int megabytes) {
    const std::uint64_t entries =
        (static_cast<std::uint64_t>(std::max(megabytes, 0)) << 20) / sizeof(Hashentry);
    // Halving makes the bit width round down: 4 MB holds 262144 entries, and the bit width of
    // 131072 is 18. With 0 MB the exponent is 0, a single bucket.
    return static_cast<int>(std::bit_width(entries / 2));
}

void setHashtableSize(int megabytes) {
    if (!resizeHashtable(mainHashtable, getHashtableExponent(megabytes)))
        logDebug("### No room for a hash table of %d MB; the previous one is kept. ###\n", megabytes);
}

void resetHashtable(Hashtable& hashtable) {
    for (Hashentry& entry : std::span(hashtable.table.get(), hashtable.tableSize)) {
        entry.key = 0;
        entry.data = constructHashentryData({});
    }
    hashtable.date = 0;
    hashtable.entriesUsed = 0;
}

void incrementDate(Hashtable& hashtable) {
    hashtable.date = (hashtable.date + 1) & dateMask;
}

std::optional<HashData> getHashentry(Hashtable& hashtable, std::uint64_t key) {
    for (Hashentry& entry : std::span(getBucket(hashtable, key), BUCKET_SIZE)) {
        // Read once, so that the data returned is the data the key was checked against, even if
        // another thread writes meanwhile.
        const std::uint64_t word = entry.data;
        if ((entry.key ^ word) != key) continue;

        auto data = std::bit_cast<HashData>(word);
        if (data.date != hashtable.date) {
            data.date = hashtable.date;
            writeEntry(entry, key, data);
        }
        return data;
    }
    return std::nullopt;
}

bool storeHashentry(Hashtable& hashtable, std::uint64_t key, int value, int draft, Move move, HashFlag flag) {
    HashData fresh = {
        .value = static_cast<std::int16_t>(value),
        .draft = static_cast<std::int8_t>(draft),
        .moveDraft = static_cast<std::int8_t>(movesAreEqual(move, NO_MOVE) ? NO_DRAFT : draft),
        .bestMove = getStoredMove(move),
        .date = hashtable.date,
        .flag = flag,
    };
    Hashentry* victim = getBucket(hashtable, key);
    // Only a score above 0 displaces the first entry as victim, so a bucket full of current
    // entries loses that one, whatever its draft.
    int victimScore = 0;
    for (Hashentry& entry : std::span(victim, BUCKET_SIZE)) {
        const std::uint64_t word = entry.data;
        const auto old = std::bit_cast<HashData>(word);
        if ((entry.key ^ word) == key) {
            if (!supersedes(fresh, old)) return false;
            // A result without a move keeps the known move, along with the draft that move came
            // from.
            if (fresh.bestMove == NO_MOVE) {
                fresh.bestMove = old.bestMove;
                fresh.moveDraft = old.moveDraft;
            }
            writeEntry(entry, key, fresh);
            return old.date != fresh.date;
        }
        if (const int score = getReplacementScore(old, fresh.date); score > victimScore) {
            victim = &entry;
            victimScore = score;
        }
    }
    // Must be worked out before the write. At date 0 an empty entry scores -128, so only its key
    // of 0 gives it away.
    const bool wasUnused = victim->key == 0 || victimScore > 0;
    writeEntry(*victim, key, fresh);
    return wasUnused;
}

}  // namespace ostrelin
